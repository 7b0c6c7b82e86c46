#pragma once
// The module's factory: factory information, the one class the plug-in
// registered (PluginRegistration.h) and instance creation. One factory per
// loaded module, living as long as the module; its reference count follows
// the host's references but never destroys it, so a later GetPluginFactory
// can never hand out a dead object.

#include "platform/vst3/ComObject.h"
#include "platform/vst3/abi/IPluginFactory3.h"

#include <atomic>

namespace iplug::vst3 {

class PluginFactory final : public Steinberg::IPluginFactory3 {
public:
    // Any thread: the module's factory, created on first use (thread-safe).
    static PluginFactory& Instance();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    // Set-up thread; construction is serialised by a process-wide lock.
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
    PluginFactory();

    Steinberg::PFactoryInfo mFactoryInfo;
    Steinberg::PClassInfo mClassInfo;
    Steinberg::PClassInfo2 mClassInfo2;
    Steinberg::PClassInfoW mClassInfoW;
    RefCount mRefCount{0};
};

} // namespace iplug::vst3
