#pragma once
// The constant-Q magnitudes display: OctaveCount octaves of BinsPerOctave
// semitone bars on a black ground, lowest octave on the left, with a
// decibel grid, decibel labels in a left margin and one labelled, coloured
// frame per octave in a strip along the bottom.
//
// Each message carries one octave: value 0 is the octave index (0 the
// highest), values 1 to 3 the display range in dB and the tuning in Hz, and
// the rest the linear magnitudes of the octave's bins. A magnitude m becomes
// d = 20·log10|m|, is clamped into the range and normalised to
// n = 1 - (hi - d) / (hi - lo), and its bar moves 30 % of the way towards n:
// a steady full-scale input gives 0.3, 0.51, 0.657, ... of full height.
// With one packet per octave every 10 to 11 ms a bar covers 90 % of a step
// in about 7 packets (75 ms). A draw is 108 rectangles, about 40 lines and
// about 35 texts.
//
// Design choices at the edges:
// - A range whose minimum is not below its maximum (or is not finite) has
//   no sensible normalisation; the octave's bars drop to level 0 at once
//   and no grid or decibel label is drawn.
// - A NaN magnitude fails the lo <= d test and counts as the range
//   minimum; +inf clamps to the maximum. So levels never become NaN and the
//   smoothing cannot be poisoned.
// - A packet whose octave index is outside the display's octaves (or NaN)
//   is ignored as a whole.
// - A range that spans more than maxGridSteps steps or reaches beyond
//   ±maxGridDecibels draws no grid; the parameters cannot produce one.
//
// While the pointer is over the bars, a readout near it names the bar under
// it: the note with its octave ("A4"), its frequency at the tuning in force
// ("440.0 Hz"), the level of the newest packet ("-12.3 dB") and, where the
// estimates measured it, its deviation ("+7 ct"). It goes when the pointer
// leaves; with the pointer elsewhere the picture is the one above.

#include "editor/EditorGeometry.h"
#include "editor/HslColor.h"
#include "editor/IMagnitudeMeter.h"
#include "editor/PacketValues.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

template <int BinsPerOctave, int OctaveCount>
class ICqtMagnitudes : public iplug::igraphics::IControl {
    static_assert(BinsPerOctave > 0 && OctaveCount > 0);

public:
    using IRECT = iplug::igraphics::IRECT;
    using IColor = iplug::igraphics::IColor;
    using IText = iplug::igraphics::IText;

    static constexpr int binCount = BinsPerOctave * OctaveCount;
    // Octave index, range minimum, range maximum, tuning, then the bins.
    static constexpr int packetValueCount = 4 + BinsPerOctave;
    static constexpr int maxGridSteps = 4000;
    static constexpr double maxGridDecibels = 10000.0;

    // User-interface thread.
    explicit ICqtMagnitudes(const IRECT& bounds)
        : iplug::igraphics::IControl(bounds)
    {
        meters.clear();
        const IRECT& r = mRECT;
        const float barLeft = BarAreaLeft();
        const float span = r.R - barLeft;
        const float barBottom = r.B - (r.B - r.T) * labelStripFraction;
        IRECT bar(barLeft, r.T, r.R - (span - span / static_cast<float>(binCount)), barBottom);
        for (int column = 0; column < OctaveCount; ++column) {
            for (int pitchClass = 0; pitchClass < BinsPerOctave; ++pitchClass) {
                if (!meters.empty())
                    bar = ShiftedRightByWidth(bar);
                const IColor colour = HslToColor(static_cast<float>(pitchClass) * hueStep, displaySaturation,
                                                 displayLightness, 1.0f);
                meters.push_back(std::make_unique<IMagnitudeMeter>(bar, colour));
            }
        }
        for (double& d : deviations)
            d = std::numeric_limits<double>::quiet_NaN();
    }

    // User-interface thread, from the idle callback; the message tag is not
    // looked at.
    void OnMsgFromDelegate(int /*msgTag*/, int dataSize, const void* pData) override
    {
        const auto values = ReadPacketValues<packetValueCount>(dataSize, pData);
        // Checked as a double: converting a NaN or out-of-range value to int
        // would be undefined. Truncation keeps (-1, 0) as octave 0.
        const double octave = values[0];
        if (!(octave > -1.0 && octave < static_cast<double>(OctaveCount)))
            return;
        const int o = static_cast<int>(octave);
        // The grid, its labels and the octave labels follow these three.
        if (!SameValue(rangeMinimum, values[1]) || !SameValue(rangeMaximum, values[2]) || !SameValue(tuning, values[3]))
            SetStaticDirty();
        rangeMinimum = values[1];
        rangeMaximum = values[2];
        tuning = values[3];

        const double lo = rangeMinimum;
        const double hi = rangeMaximum;
        const bool rangeUsable = RangeIsUsable(lo, hi);
        for (int j = 0; j < BinsPerOctave; ++j) {
            const int barIndex = BinsPerOctave * (OctaveCount - 1 - o) + j;
            IMagnitudeMeter& meter = *meters[barIndex];
            magnitudes[barIndex] = values[4 + j];
            if (!rangeUsable) {
                meter.level = 0.0;
                continue;
            }
            const double d = std::log(std::fabs(values[4 + j])) * 8.685889638065037;
            double t = lo <= d ? d : lo;
            if (t > hi)
                t = hi;
            const double n = 1.0 - (hi - t) / (hi - lo);
            meter.level = 0.7 * meter.level + 0.3 * n;
        }
        SetDirty(false);
    }

    // User-interface thread. The bars move; everything beneath them changes
    // only with the range and the tuning (and the public fields below, which
    // a change must follow with SetStaticDirty).
    void Draw(iplug::igraphics::IGraphics& g) override
    {
        DrawStatic(g);
        DrawMoving(g);
    }

    bool HasMovingPart() const override { return true; }

    void DrawMoving(iplug::igraphics::IGraphics& g) override
    {
        for (const auto& meter : meters)
            meter->Draw(g);

        // The pointer readout, over the bars.
        const int hovered = HoveredBar();
        if (hovered >= 0) {
            const IColor white(255, 255, 255, 255);
            const IRECT box = ReadoutRect();
            g.FillRect(IColor(230, 32, 32, 40), box);
            g.DrawRect(white, box, 1.0f);
            const IText readoutStyle(14.0f, white, "Roboto-Regular", iplug::igraphics::EAlign::Center,
                                     iplug::igraphics::EVAlign::Middle, 0.0f);
            g.DrawText(readoutStyle, ReadoutText(hovered), box);
        }
    }

    void DrawStatic(iplug::igraphics::IGraphics& g) override
    {
        const IRECT& r = mRECT;
        const float W = r.R - r.L;
        const float H = r.B - r.T;
        g.FillRect(backgroundColour, r);

        const IText labelStyle(12.0f, IColor(255, 255, 255, 255), "Roboto-Regular", iplug::igraphics::EAlign::Center,
                               iplug::igraphics::EVAlign::Middle, 0.0f);
        const IColor white(255, 255, 255, 255);

        // Octave strip: one labelled, framed cell per octave column. The
        // first cell is cut off from the right by (n - 1)/n of the strip
        // (0.8888889 for nine octaves) and the others follow by its width.
        const float barLeft = BarAreaLeft();
        const float span = r.R - barLeft;
        IRECT cell(barLeft, r.T + (1.0f - labelStripFraction) * H,
                   r.R - span * (static_cast<float>(OctaveCount - 1) / static_cast<float>(OctaveCount)), r.B);
        for (int k = 0; k < OctaveCount; ++k) {
            if (k > 0)
                cell = ShiftedRightByWidth(cell);
            const std::string text = OctaveLabel(k);
            g.DrawText(labelStyle, text, cell);
            g.DrawRect(OctaveColor(k), ScaledAboutCentre(cell, 0.925f), 6.0f);
            g.DrawDottedLine(white, cell.R, r.T, cell.R, r.B, 1.0f, 2.0f);
        }

        const double lo = rangeMinimum;
        const double hi = rangeMaximum;
        if (GridIsDrawable(lo, hi)) {
            const double plotHeight = H - H * labelStripFraction;
            const double range = hi - lo;
            const int lines = static_cast<int>(std::ceil(range / gridStep));
            float v = static_cast<float>(hi);
            for (int i = 0; i < lines; ++i) {
                const float y = static_cast<float>(r.T + (hi - v) / range * plotHeight);
                g.DrawLine(white, r.L + W * marginFraction, y, r.R, y, 1.0f);
                v = v - gridStep;
            }

            // Labels are centred on their level: each rectangle spans one step
            // above and one below it.
            const int labels = static_cast<int>(std::floor(range / gridStep));
            v = static_cast<float>(hi) - gridStep;
            for (int i = 1; i <= labels; ++i) {
                const IRECT labelRect(r.L, static_cast<float>(r.T + (hi - (v + gridStep)) / range * plotHeight),
                                      r.L + W * marginFraction,
                                      static_cast<float>(r.T + (hi - (v - gridStep)) / range * plotHeight));
                const std::string text =
                    std::to_string(static_cast<int>(hi) - static_cast<int>(gridStep) * i) + " dB";
                g.DrawText(labelStyle, text, labelRect);
                v = v - gridStep;
            }
        }
    }

    // User-interface thread. The pointer over the display: a readout while
    // it is over the bars.
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod&) override
    {
        const int before = HoveredBar();
        pointerInside = true;
        pointerX = x;
        pointerY = y;
        if (HoveredBar() >= 0 || before >= 0)
            SetDirty(false);
    }

    void OnMouseOut() override
    {
        const bool shown = HoveredBar() >= 0;
        pointerInside = false;
        if (shown)
            SetDirty(false);
    }

    // Each bin's deviation in cents (octave 0 first, bin after bin within
    // an octave, as the estimate packet carries them; NaN: not measured).
    // User-interface thread.
    void SetDeviations(const double* centsByOctave) noexcept
    {
        for (int o = 0; o < OctaveCount; ++o)
            for (int j = 0; j < BinsPerOctave; ++j)
                deviations[BinsPerOctave * (OctaveCount - 1 - o) + j] = centsByOctave[BinsPerOctave * o + j];
        if (HoveredBar() >= 0)
            SetDirty(false);
    }

    // The bar under the pointer, or -1 (pointer away, or over the margin or
    // the octave strip).
    int HoveredBar() const noexcept
    {
        if (!pointerInside || !(pointerX >= BarAreaLeft() && pointerX < mRECT.R && pointerY >= mRECT.T &&
                                pointerY < BarAreaBottom()))
            return -1;
        const float width = (mRECT.R - BarAreaLeft()) / static_cast<float>(binCount);
        const int i = static_cast<int>((pointerX - BarAreaLeft()) / width);
        return i < 0 ? -1 : (i < binCount ? i : binCount - 1);
    }

    // The readout's text for bar i, e.g. "A4  440.0 Hz  -12.3 dB  +7 ct".
    std::string ReadoutText(int i) const
    {
        static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        const int column = i / BinsPerOctave;
        const int pitchClass = i % BinsPerOctave;
        // Semitones from A4, which is pitch class 9 of column 3.
        const double semitonesFromA4 = static_cast<double>(BinsPerOctave * (column - 3) + pitchClass - 9);
        const double hz = tuning * std::exp2(semitonesFromA4 / BinsPerOctave);
        std::string text = BinsPerOctave == 12 ? names[pitchClass] : std::to_string(pitchClass);
        text += std::to_string(column + 1);
        char part[64];
        std::snprintf(part, sizeof part, "  %.1f Hz", hz);
        text += part;
        const double m = std::fabs(magnitudes[i]);
        if (m > 0.0 && std::isfinite(m))
            std::snprintf(part, sizeof part, "  %.1f dB", 20.0 * std::log10(m));
        else
            std::snprintf(part, sizeof part, "  -inf dB");
        text += part;
        const double c = deviations[i];
        // Anything beyond a semitone is no deviation the estimates send.
        if (std::isfinite(c) && std::fabs(c) <= 100.0) {
            std::snprintf(part, sizeof part, "  %+d ct", static_cast<int>(std::lround(c)));
            text += part;
        }
        return text;
    }

    // Where the readout box goes: above the pointer, kept inside the bars.
    IRECT ReadoutRect() const noexcept
    {
        constexpr float width = 236.0f;
        constexpr float height = 24.0f;
        float left = pointerX - width / 2.0f;
        const float minLeft = BarAreaLeft();
        const float maxLeft = mRECT.R - width;
        left = left < minLeft ? minLeft : (left > maxLeft ? maxLeft : left);
        float top = pointerY - height - 14.0f;
        if (top < mRECT.T)
            top = pointerY + 18.0f;
        if (top + height > BarAreaBottom())
            top = BarAreaBottom() - height;
        return IRECT(left, top, left + width, top + height);
    }

    // Text of octave column k (0 = lowest): the A of that octave and its
    // frequency at the current tuning, e.g. "A4: 440 Hz", "A6: 1.76 kHz".
    std::string OctaveLabel(int k) const
    {
        const double f = tuning * std::pow(2.0, 4.25) / std::pow(2.0, OctaveCount - k) * std::pow(2.0, 1.75);
        char number[64];
        if (f < 1000.0)
            // Adding 0 turns a rounded -0 into 0.
            std::snprintf(number, sizeof number, "%.0f Hz", std::round(f) + 0.0);
        else
            std::snprintf(number, sizeof number, "%.2f kHz", f / 1000.0);
        // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict
        // overlap inside the insert of "A" + std::string.
        std::string text = "A";
        text += std::to_string(k + 1);
        text += ": ";
        text += number;
        return text;
    }

    // Left edge of the bar area, right of the decibel margin.
    float BarAreaLeft() const noexcept { return mRECT.L + (mRECT.R - mRECT.L) * marginFraction; }
    float BarAreaBottom() const noexcept { return mRECT.B - (mRECT.B - mRECT.T) * labelStripFraction; }

    // Own fields.
    IColor backgroundColour{255, 0, 0, 0};
    // Bar i belongs to column i / BinsPerOctave (0 = lowest octave) and
    // pitch class i % BinsPerOctave.
    std::vector<std::unique_ptr<IMagnitudeMeter>> meters;
    float hueStep = 1.0f / static_cast<float>(BinsPerOctave);
    double rangeMinimum = -120.0;
    double rangeMaximum = 0.0;
    double tuning = 440.0;
    float labelStripFraction = 0.1f;
    float marginFraction = 0.06f;
    float gridStep = 5.0f;
    // Per bar: the newest linear magnitude and deviation in cents (NaN: none).
    double magnitudes[binCount] = {};
    double deviations[binCount];
    bool pointerInside = false;
    float pointerX = 0.0f;
    float pointerY = 0.0f;

private:
    // Equal, or both not a number: a NaN range repeated is no change.
    static bool SameValue(double a, double b) noexcept { return a == b || (a != a && b != b); }

    static bool RangeIsUsable(double lo, double hi) noexcept
    {
        const double range = hi - lo;
        return std::isfinite(range) && range > 0.0;
    }

    bool GridIsDrawable(double lo, double hi) const noexcept
    {
        return RangeIsUsable(lo, hi) && std::fabs(lo) <= maxGridDecibels && std::fabs(hi) <= maxGridDecibels
               && gridStep > 0.0f && (hi - lo) / gridStep <= maxGridSteps;
    }
};
