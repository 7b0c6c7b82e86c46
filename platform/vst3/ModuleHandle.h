#pragma once
// What the module's entry function was given: the host's handle of the loaded
// library (where resources are looked up), and how often it was entered.

namespace iplug::vst3 {

// Any thread. Null before the first entry and after the last exit.
void* ModuleHandle() noexcept;
int ModuleLoadCount() noexcept;

} // namespace iplug::vst3
