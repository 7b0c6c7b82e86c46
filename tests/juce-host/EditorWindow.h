#pragma once

#include "tests/juce-host/JuceHeaders.h"

#include <memory>

// The hosted editor in a top-level window of its own, as a host shows it.
// Message thread only.
namespace JuceHost {

// A plain top-level window around the hosted editor.
class HostWindow : public juce::DocumentWindow {
public:
    explicit HostWindow(juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow("Spectrine (JUCE host)", juce::Colours::darkgrey, 0, true)
    {
        setUsingNativeTitleBar(false);
        setContentOwned(editor, true);
        setTopLeftPosition(20, 20);
        setVisible(true);
    }
};

struct Opened {
    std::unique_ptr<HostWindow> window;
    juce::AudioProcessorEditor* editor = nullptr;
};

inline Opened Open(juce::AudioPluginInstance& plugin)
{
    Opened o;
    o.editor = plugin.createEditorIfNeeded();
    if (o.editor != nullptr)
        o.window = std::make_unique<HostWindow>(o.editor);
    return o;
}

inline void Close(Opened& o)
{
    o.window.reset(); // deletes the editor: JUCE detaches the plug-in's view
    o.editor = nullptr;
}

} // namespace JuceHost
