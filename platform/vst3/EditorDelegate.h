#pragma once
// The bridge between an open editor and the plug-in: what the drawing
// layer's controls read and edit (IGraphicsDelegate over the framework's
// parameters and edit bracket), and where the framework's control messages
// go (IControlMessageReceiver into the graphics context's controls).
//
// Threads: the editor's thread only (the host's user-interface thread, or
// the editor's own thread where a host offers no run loop). Messages arrive
// from the idle callback, which runs on that same thread while the editor
// holds it.

#include "platform/framework/IControlMessageReceiver.h"
#include "platform/graphics/IGraphicsDelegate.h"

#include <string>
#include <vector>

namespace iplug {
class IPlugBase;
}

namespace iplug::igraphics {
class IGraphics;
}

namespace iplug::vst3 {

class EditorDelegate final : public igraphics::IGraphicsDelegate, public IControlMessageReceiver {
public:
    explicit EditorDelegate(IPlugBase& plugin) : mPlugin(plugin) {}

    // Where messages go; null drops them. A new context starts with no
    // caption texts seen.
    void SetGraphics(igraphics::IGraphics* graphics)
    {
        mGraphics = graphics;
        mCaptionTexts.clear();
    }
    // Before each frame: marks the captions whose parameter's text changed
    // since the last call, whoever changed it (the host, a restored state,
    // automation, a rebuilt list).
    void MarkChangedCaptions();

    int NParams() const override;
    std::string GetParamDisplayText(int paramIdx) const override;
    std::string GetParamLabel(int paramIdx) const override;
    bool IsParamList(int paramIdx) const override;
    std::vector<std::string> GetParamListTexts(int paramIdx) const override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    bool SetParamFromText(int paramIdx, std::string_view text) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    bool GetParamValue(int paramIdx, double& plain) const override;
    bool GetParamDefault(int paramIdx, double& plain) const override;
    bool SetParamValue(int paramIdx, double plain) override;

    void OnMessageFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) override;

private:
    IPlugBase& mPlugin;
    igraphics::IGraphics* mGraphics = nullptr;
    std::vector<std::string> mCaptionTexts; // what each parameter showed at the last frame
};

} // namespace iplug::vst3
