#pragma once
// What the module's entry function was given: the host's handle of the loaded
// library (where resources are looked up), and how often it was entered.

namespace iplug::vst3 {

// Any thread. Null before the first entry and after the last exit (and on
// Linux when the host entered through InitDll, which carries no handle).
void* ModuleHandle() noexcept;
int ModuleLoadCount() noexcept;

// For the platform's entry points only. The handle of the first entry is
// kept until the last exit; false for an exit without a matching entry.
bool EnterModule(void* handle) noexcept;
bool LeaveModule() noexcept;

} // namespace iplug::vst3
