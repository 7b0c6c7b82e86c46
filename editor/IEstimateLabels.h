#pragma once
// The musical estimates in the footer's free space: the input's tuning
// ("Input: A = 442.3 Hz") between the version and the product name, and the
// chord ("Am7/G") and key ("A minor") between the product name and the web
// address, in the footer's own bold face, readable down to half size. They
// cover none of the footer's texts. Clicking the tuning sets "Tuning" to the
// value shown, as one edit (begin, set, end) through the graphics context's
// delegate, like a caption edit.
//
// Receives the estimate packet (tag estimatesTag) and hands each bin's
// deviation on to the constant-Q display for its pointer readout. Before the
// first packet, and for what a packet says is missing, nothing is drawn.
// A message shorter than a whole packet is ignored.

#include "analysis/MusicalNames.h"
#include "editor/ICqtMagnitudes.h"
#include "editor/PacketValues.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"
#include "protocol/MeterPacket.h"

#include <cmath>
#include <cstdio>
#include <string>

class IEstimateLabels : public iplug::igraphics::IControl {
public:
    using IRECT = iplug::igraphics::IRECT;
    using IColor = iplug::igraphics::IColor;
    using IText = iplug::igraphics::IText;
    using Display = ICqtMagnitudes<12, 9>;

    // tuningRect, chordRect, keyRect in base coordinates; display (may be
    // null) receives the deviations; tuningParam is the parameter a click
    // sets. User-interface thread.
    IEstimateLabels(const IRECT& tuningRect, const IRECT& chordRect, const IRECT& keyRect, Display* display,
                    int tuningParam)
        : iplug::igraphics::IControl(Union(tuningRect, Union(chordRect, keyRect)))
        , tuningArea(tuningRect)
        , chordArea(chordRect)
        , keyArea(keyRect)
        , mDisplay(display)
        , mTuningParam(tuningParam)
    {
    }

    void OnMsgFromDelegate(int /*msgTag*/, int dataSize, const void* pData) override
    {
        if (pData == nullptr || dataSize < static_cast<int>(sizeof(EstimatePacket)))
            return;
        const auto v = ReadPacketValues<EstimatePacket::valueCount>(dataSize, pData);
        const auto pitchClass = [](double x) { return x >= 0.0 && x < 12.0 ? static_cast<int>(x) : -1; };
        received = true;
        tuningHz = std::isfinite(v[0]) && v[0] >= 400.0 && v[0] <= 480.0 ? v[0] : 0.0;
        chord = Analysis::Chord{};
        const double quality = v[3];
        if (pitchClass(v[2]) >= 0 && quality >= 0.0 && quality < Analysis::chordQualityCount) {
            chord.root = pitchClass(v[2]);
            chord.quality = static_cast<Analysis::ChordQuality>(static_cast<int>(quality));
            chord.bass = pitchClass(v[4]);
        }
        keyTonic = pitchClass(v[5]);
        keyMode = v[6] == 1.0 ? 1 : 0;
        if (mDisplay != nullptr)
            mDisplay->SetDeviations(v.data() + estimateCentsOffset);
        SetDirty(false);
    }

    // User-interface thread. The texts change with every packet, so all of
    // them are the moving part: drawn each frame over the static layer,
    // which they never make stale.
    void Draw(iplug::igraphics::IGraphics& g) override
    {
        DrawStatic(g);
        DrawMoving(g);
    }

    bool HasMovingPart() const override { return true; }
    void DrawStatic(iplug::igraphics::IGraphics&) override {}

    void DrawMoving(iplug::igraphics::IGraphics& g) override
    {
        if (!received)
            return;
        const std::string tuning = TuningText();
        if (!tuning.empty())
            g.DrawText(Style(iplug::igraphics::EAlign::Center), tuning, tuningArea);
        g.DrawText(Style(iplug::igraphics::EAlign::Far), ChordText(), chordArea);
        const std::string key = KeyText();
        if (!key.empty())
            g.DrawText(Style(iplug::igraphics::EAlign::Near), key, keyArea);
    }

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod&) override
    {
        if (!(tuningHz > 0.0) || !tuningArea.Contains(x, y) || GetUI() == nullptr)
            return;
        iplug::igraphics::IGraphicsDelegate* delegate = GetUI()->GetDelegate();
        if (delegate == nullptr)
            return;
        delegate->BeginInformHostOfParamChangeFromUI(mTuningParam);
        delegate->SetParamFromText(mTuningParam, NumberText());
        delegate->EndInformHostOfParamChangeFromUI(mTuningParam);
    }

    // "Input: A = 442.3 Hz", or "" without an estimate.
    std::string TuningText() const { return tuningHz > 0.0 ? "Input: A = " + NumberText() + " Hz" : ""; }
    // "Am7/G", "N.C." for no chord.
    std::string ChordText() const
    {
        char text[32];
        Analysis::chordSymbol(chord, text, sizeof text);
        return text;
    }
    // "A minor", or "" before a key is found.
    std::string KeyText() const
    {
        char text[32];
        Analysis::keyName(keyTonic, keyMode, text, sizeof text);
        return text;
    }

    IRECT tuningArea, chordArea, keyArea;
    bool received = false;
    double tuningHz = 0.0;
    Analysis::Chord chord;
    int keyTonic = -1;
    int keyMode = 0;

private:
    static IRECT Union(const IRECT& a, const IRECT& b)
    {
        return IRECT(a.L < b.L ? a.L : b.L, a.T < b.T ? a.T : b.T, a.R > b.R ? a.R : b.R, a.B > b.B ? a.B : b.B);
    }
    static IText Style(iplug::igraphics::EAlign align)
    {
        return IText(18.0f, IColor(255, 255, 255, 255), "Ariblk", align, iplug::igraphics::EVAlign::Middle, 0.0f);
    }
    // The value shown and set: one decimal, whatever the locale.
    std::string NumberText() const
    {
        const long tenths = std::lround(tuningHz * 10.0);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    }

    Display* mDisplay;
    int mTuningParam;
};
