#pragma once
// The editor as the renderer opens it: the real layout and displays on the
// drawing layer, attached to the plug-in as a host's editor window would be,
// so the idle callback's packets reach the displays by tag. It also keeps the
// newest values of every packet kind, unsmoothed, for the table.

#include "platform/framework/IControlMessageReceiver.h"
#include "platform/framework/IPlugBase.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/RasterBackend.h"

#include "analysis/MusicalNames.h"

#include <limits>

#include <memory>

namespace Render {

// The newest analysis values the editor was sent; 0 until the first packet.
struct AnalysisValues {
    double magnitudes[9][12] = {};  // row = octave, 0 the highest (C9 .. B9)
    double pitchClasses[12] = {};   // C first
    double octaveMeans[9] = {};     // octave 0 (the highest) first
    // The newest estimates: the chord, the key (tonic -1: none), the input's
    // reference A (0: none) and each bin's cents (NaN: not measured).
    Analysis::Chord chord;
    int keyTonic = -1;
    int keyMode = 0;
    double keyStrength = 0.0;
    double tuningHz = 0.0;
    double tuningConfidence = 0.0;
    double cents[9][12];
    // Each note's level at the input's estimated tuning, and that tuning's
    // offset in cents from the tuning in force.
    double levels[9][12] = {};
    double inputOffsetCents = 0.0;
    AnalysisValues() {
        for (auto& row : cents)
            for (double& c : row) c = std::numeric_limits<double>::quiet_NaN();
    }
};

// The captions' view of the plug-in's parameters. No edits: nobody clicks.
class ParameterTexts final : public iplug::igraphics::IGraphicsDelegate {
public:
    explicit ParameterTexts(const iplug::IPlugBase& plugin) : mPlugin(plugin) {}
    int NParams() const override { return mPlugin.NParams(); }
    std::string GetParamDisplayText(int paramIdx) const override;
    std::string GetParamLabel(int paramIdx) const override;
    bool IsParamList(int paramIdx) const override;
    std::vector<std::string> GetParamListTexts(int paramIdx) const override;
    void BeginInformHostOfParamChangeFromUI(int) override {}
    bool SetParamFromText(int, std::string_view) override { return false; }
    void EndInformHostOfParamChangeFromUI(int) override {}

private:
    const iplug::IPlugBase& mPlugin;
};

class EditorView final : public iplug::IControlMessageReceiver {
public:
    // Opens the editor at the given picture scale and attaches it to plugin
    // (detached again on destruction).
    EditorView(iplug::IPlugBase& plugin, float scale);
    ~EditorView();
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    void OnMessageFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) override;

    // Draws the whole editor as it looks now into image (sized by the scale).
    void Draw(iplug::igraphics::RasterBackend& image);

    int PixelWidth() const { return mGraphics->WindowWidth(); }
    int PixelHeight() const { return mGraphics->WindowHeight(); }
    const AnalysisValues& Latest() const { return mLatest; }

private:
    iplug::IPlugBase& mPlugin;
    ParameterTexts mTexts;
    std::unique_ptr<iplug::igraphics::IGraphics> mGraphics;
    AnalysisValues mLatest;
};

} // namespace Render
