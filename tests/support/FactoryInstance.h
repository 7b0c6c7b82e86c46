#pragma once
// An instance made in-process by the module's factory, as a host makes it:
// the component and its processor and controller interfaces, released in
// the reverse order (the component last, with no reference left). What the
// instance is set up and started with is the owner's.

#include "platform/vst3/PluginFactory.h"
#include "platform/vst3/PluginRegistration.h"
#include "platform/vst3/abi/IAudioProcessor.h"
#include "platform/vst3/abi/IComponent.h"
#include "platform/vst3/abi/IEditController.h"

#include <gtest/gtest.h>

namespace testsupport {

struct FactoryInstance {
    FactoryInstance()
    {
        using namespace Steinberg;
        using namespace Steinberg::Vst;
        const auto& d = iplug::vst3::GetModuleDescription();
        const Uid cid = makeUid(d.classIdWords[0], d.classIdWords[1], d.classIdWords[2], d.classIdWords[3]);
        void* obj = nullptr;
        EXPECT_EQ(iplug::vst3::PluginFactory::Instance().createInstance(cid.data(), IComponent::iid.data(), &obj),
                  kResultOk);
        component = static_cast<IComponent*>(obj);
        component->queryInterface(IAudioProcessor::iid.data(), &obj);
        processor = static_cast<IAudioProcessor*>(obj);
        component->queryInterface(IEditController::iid.data(), &obj);
        controller = static_cast<IEditController*>(obj);
    }
    ~FactoryInstance() { Release(); }
    // Early, for an owner whose own members (a handler the instance holds)
    // must outlive the instance; once only.
    void Release()
    {
        if (component == nullptr)
            return;
        controller->release();
        processor->release();
        EXPECT_EQ(component->release(), 0u);
        component = nullptr;
        processor = nullptr;
        controller = nullptr;
    }
    FactoryInstance(const FactoryInstance&) = delete;
    FactoryInstance& operator=(const FactoryInstance&) = delete;

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
};

} // namespace testsupport
