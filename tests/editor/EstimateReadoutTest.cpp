// The estimates in the editor: the pointer readout over the constant-Q
// display, the chord, key and tuning labels in the footer, the click that
// takes the input's tuning over; and the pictures at three scales with the
// pointer over A4.
#include "editor/EditorGeometry.h"
#include "editor/EditorLayout.h"
#include "editor/ICqtMagnitudes.h"
#include "editor/IEstimateLabels.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorUnderTest.h"
#include "tests/support/ScaledFrame.h"

#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/RasterBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace editortest;
using namespace testsupport;

// Bar i's middle at base size: the bars start at 52.8 and are 7.659 wide.
float BarX(int bar) { return 52.8f + (bar + 0.5f) * 7.659259f; }
// The bar index counts columns from the left while packets number octaves from the right, so
// octave 5 sits in column 8 - 5 = 3. That gives bar 45, whose middle is near x = 401.3.
constexpr int a4Bar = 12 * 3 + 9;  // column 3 (octave 5), pitch class 9

// A4 (octave 5, bin 9) at magnitude 0.25 (-12.0 dB), tuning 442.
OctavePacket A4Packet()
{
    // The eleven other bins stay at exactly zero, which the readout test relies on for its "-inf
    // dB" text.
    std::array<double, 12> m{};
    m[9] = 0.25;
    return MakeOctavePacket(5, -50, 10, 442, m);
}

// Builds an estimates packet from the fields the tests vary; slots 1 and 7 hold fixed values. A
// root, bass or tonic of -1 stands for none. Only A4 gets a deviation in cents.
EstimatePacket Estimates(double tuningHz, int root, int quality, int bass, int tonic, int mode, double a4Cents)
{
    EstimatePacket p;
    p.controlTag = estimatesTag;
    p.values[0] = tuningHz;
    p.values[1] = 0.9;
    p.values[2] = root;
    p.values[3] = quality;
    p.values[4] = bass;
    p.values[5] = tonic;
    p.values[6] = mode;
    p.values[7] = 0.8;
    // Not-a-number marks a bar without a measured deviation. The loop has to run before the A4
    // slot is written, or it would wipe it.
    for (int i = estimateCentsOffset; i < EstimatePacket::valueCount; ++i)
        p.values[i] = std::numeric_limits<double>::quiet_NaN();
    // This index uses the packet's octave number, not the screen column: 12 * 5 + 9 = 69, whereas
    // the same note is bar 45 on the display.
    p.values[estimateCentsOffset + 12 * 5 + 9] = a4Cents;
    return p;
}

// Holds the spectrum display and the labels on one recording context. Packets go in by tag, while
// the kept pointers let a test call the mouse handlers directly.
struct Fixture {
    Recorder rec;
    ICqtMagnitudes<12, 9>* display;
    IEstimateLabels* labels;
    SpectrineRegions regions = ComputeSpectrineRegions(1100, 550);
    Fixture()
    {
        // The display has to exist before the labels, which take a pointer to it. The cents arrive
        // in a packet addressed to the labels, yet the display's readout shows them.
        display = new ICqtMagnitudes<12, 9>(regions.spectrum);
        rec.graphics.AttachControl(display, cqtDisplayTag);
        labels = new IEstimateLabels(regions.tuningEstimate, regions.chordEstimate, regions.keyEstimate, display, 0);
        rec.graphics.AttachControl(labels, estimatesTag);
    }
    std::vector<std::string> Texts()
    {
        // Each call draws a new frame, so the result reflects the state at that moment and holds
        // nothing from earlier frames.
        std::vector<std::string> out;
        for (const auto& c : OfType(rec.Frame(), EDrawOp::DrawText))
            out.push_back(c.str);
        return out;
    }
    // The texts drawn in the footer, where only the labels draw here.
    std::vector<std::string> FooterTexts()
    {
        std::vector<std::string> out;
        // The display writes texts of its own higher up; the cut at 506 keeps them out of the
        // result.
        for (const auto& c : OfType(rec.Frame(), EDrawOp::DrawText))
            if (c.rect.T >= 506.0f)
                out.push_back(c.str);
        return out;
    }
    // The result points into the caller's vector, so that vector must be kept in a variable for as
    // long as the pointer is used. Passing a temporary would leave it dangling.
    const RecordedCall* FindText(const std::vector<RecordedCall>& calls, const std::string& s)
    {
        for (const auto& c : calls)
            if (c.op == EDrawOp::DrawText && c.str == s)
                return &c;
        return nullptr;
    }
};

bool Contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(PointerReadout, NamesTheBarUnderThePointerAndGoesWhenItLeaves)
{
    Fixture f;
    f.rec.Send(cqtDisplayTag, A4Packet());
    f.rec.Send(estimatesTag, Estimates(442.0, -1, -1, -1, -1, 0, 7.2));
    const IMouseMod mod{};
    f.display->OnMouseOver(BarX(a4Bar), 300, mod);
    EXPECT_EQ(f.display->HoveredBar(), a4Bar);
    const auto calls = f.rec.Frame();
    // Octave 5 is written as 4, since the shown number is 9 minus the packet's octave. The level
    // is 20 · log10(0.25) = -12.04, and the 7.2 cents are rounded to +7.
    const RecordedCall* text = f.FindText(calls, "A4  442.0 Hz  -12.0 dB  +7 ct");
    ASSERT_NE(text, nullptr) << "the readout over A4";
    // Its box: above the pointer, inside the bar area.
    EXPECT_LT(text->rect.B, 300.0f);
    EXPECT_GE(text->rect.L, 52.8f);
    EXPECT_LE(text->rect.R, 880.0f);
    // Together with the next check this makes the box span the bar's middle, so it can't drift to
    // one side of the note it describes.
    EXPECT_LE(text->rect.L, BarX(a4Bar));
    EXPECT_GE(text->rect.R, BarX(a4Bar));

    // Without a measured deviation the cents are left out; a silent bar
    // says so.
    f.display->OnMouseOver(BarX(a4Bar + 1), 300, mod);
    // One semitone above 442 Hz is 442 · 2^(1/12) = 468.28 Hz. The bin's magnitude is zero, hence
    // the infinite level.
    EXPECT_TRUE(Contains(f.Texts(), "A#4  468.3 Hz  -inf dB"));
    // Near the right edge the box stays inside the display.
    f.display->OnMouseOver(878, 30, mod);
    RecordedCall edge;
    for (const auto& c : OfType(f.rec.Frame(), EDrawOp::DrawText))
        if (c.str.rfind("B9 ", 0) == 0)
            edge = c;
    ASSERT_FALSE(edge.str.empty()) << "B9 under the pointer";
    EXPECT_LE(edge.rect.R, 880.0f);
    EXPECT_GE(edge.rect.T, 22.0f);

    // Over the decibel margin or the octave strip, and after leaving: none.
    const size_t plain = [&] {
        // A second fixture with the same packets but no pointer gives the number of texts without
        // a readout. A readout left standing would raise the count above it.
        Fixture quiet;
        quiet.rec.Send(cqtDisplayTag, A4Packet());
        quiet.rec.Send(estimatesTag, Estimates(442.0, -1, -1, -1, -1, 0, 7.2));
        return quiet.Texts().size();
    }();
    f.display->OnMouseOver(20, 300, mod);
    EXPECT_EQ(f.Texts().size(), plain);
    f.display->OnMouseOver(BarX(a4Bar), 480, mod);
    EXPECT_EQ(f.Texts().size(), plain);
    // Hovering again first gives the leave event something to clear; the pointer was just outside
    // the bars.
    f.display->OnMouseOver(BarX(a4Bar), 300, mod);
    f.display->OnMouseOut();
    EXPECT_EQ(f.display->HoveredBar(), -1);
    EXPECT_EQ(f.Texts().size(), plain) << "gone when the pointer leaves";
}

TEST(EstimateLabels, ChordKeyAndTuningInTheFootersFreeSpace)
{
    Fixture f;
    EXPECT_TRUE(f.FooterTexts().empty()) << "nothing before the first estimates";
    // Root 9 is A, quality 8 reads "m7" and bass 7 is G, giving "Am7/G"; tonic 9 with mode 1 gives
    // "A minor". The tuning is rounded to one decimal.
    f.rec.Send(estimatesTag, Estimates(442.34, 9, 8, 7, 9, 1, 0.0));
    const auto calls = f.rec.Frame();
    const RecordedCall* tuning = f.FindText(calls, "Input: A = 442.3 Hz");
    const RecordedCall* chord = f.FindText(calls, "Am7/G");
    const RecordedCall* key = f.FindText(calls, "A minor");
    ASSERT_NE(tuning, nullptr);
    ASSERT_NE(chord, nullptr);
    ASSERT_NE(key, nullptr);
    for (const RecordedCall* c : {tuning, chord, key}) {
        SCOPED_TRACE(c->str);
        EXPECT_EQ(c->text.mFont, std::string("Ariblk"));
        EXPECT_GE(c->text.mSize, 18.0f) << "9 px at half size, like the version text";
        // In the footer, clear of the version text (up to 170), the product
        // name (centred, 440 .. 660) and the web address (from 800).
        EXPECT_GE(c->rect.T, 506.0f);
        const bool leftGap = c->rect.L >= 160.0f && c->rect.R <= 470.0f;
        const bool rightGap = c->rect.L >= 620.0f && c->rect.R <= 835.0f;
        // Each label must lie wholly within one gap; one that starts in the left gap and ends in
        // the right fails.
        EXPECT_TRUE(leftGap || rightGap) << c->rect.L << " .. " << c->rect.R;
    }

    // No chord and no key yet: "N.C." and no key text; a short message
    // changes nothing.
    f.rec.Send(estimatesTag, Estimates(0.0, -1, -1, -1, -1, 0, 0.0));
    auto texts = f.FooterTexts();
    EXPECT_EQ(texts, std::vector<std::string>{"N.C."});
    const EstimatePacket whole = Estimates(441.0, 0, 0, 0, 0, 0, 0.0);
    // The length is one double short. Had the packet been accepted, a tuning of 441.0 Hz and a
    // chord on C would show up in the footer.
    f.rec.graphics.ReceiveControlMsg(estimatesTag, 0, static_cast<int>(sizeof whole) - 8, &whole);
    EXPECT_EQ(f.FooterTexts(), texts);
}

// Records the edit calls in order, so a test can compare the whole begin, set, end sequence at
// once. Setting a parameter reports success whatever the text.
struct EditLog : IGraphicsDelegate {
    std::vector<std::string> calls;
    int NParams() const override { return 4; }
    std::string GetParamDisplayText(int) const override { return ""; }
    std::string GetParamLabel(int) const override { return ""; }
    bool IsParamList(int) const override { return false; }
    std::vector<std::string> GetParamListTexts(int) const override { return {}; }
    void BeginInformHostOfParamChangeFromUI(int i) override { calls.push_back("begin " + std::to_string(i)); }
    bool SetParamFromText(int i, std::string_view text) override
    {
        calls.push_back("set " + std::to_string(i) + " " + std::string(text));
        return true;
    }
    void EndInformHostOfParamChangeFromUI(int i) override { calls.push_back("end " + std::to_string(i)); }
};

TEST(EstimateLabels, ClickingTheTuningSetsTuningAsOneEdit)
{
    // Declared before the context that points to it, so it is destroyed after it.
    EditLog log;
    IGraphics g(1100, 550, 60, 1.0f, nullptr, &log);
    const SpectrineRegions regions = ComputeSpectrineRegions(1100, 550);
    auto* labels = new IEstimateLabels(regions.tuningEstimate, regions.chordEstimate, regions.keyEstimate, nullptr,
                                       tuningParamIndex);
    g.AttachControl(labels, estimatesTag);
    const IMouseMod mod{};
    const float x = CentreX(regions.tuningEstimate), y = CentreY(regions.tuningEstimate);
    labels->OnMouseDown(x, y, mod);
    EXPECT_TRUE(log.calls.empty()) << "no estimate, nothing to take over";

    const EstimatePacket p = Estimates(442.34, -1, -1, -1, -1, 0, 0.0);
    g.ReceiveControlMsg(estimatesTag, 0, sizeof p, &p);
    EXPECT_EQ(g.GetMouseControl(x, y), labels) << "the click reaches the label";
    // The handler is called directly, so the control itself has to tell the tuning's region from
    // the chord's.
    labels->OnMouseDown(CentreX(regions.chordEstimate), y, mod);
    EXPECT_TRUE(log.calls.empty()) << "the chord is no button";
    labels->OnMouseDown(x, y, mod);
    // The parameter gets the rounded text shown in the label, 442.3, rather than the 442.34 of the
    // packet. The exact comparison also rules out a second edit.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin 0", "set 0 442.3", "end 0"}));
}

TEST(EstimateLabels, PicturesWithThePointerOverA4AtThreeScales)
{
    EditorUnderTest editor;
    auto& g = editor.g;
    // A minor, A3 C4 E4 (octave 6 bin 9, octave 5 bins 0 and 4) and A4.
    for (int round = 0; round < 30; ++round)
        for (int o = 0; o < 9; ++o) {
            std::array<double, 12> m{};
            // 1e-4 is -80 dB, below the range's lower end of -50, so the remaining bars stay
            // empty.
            m.fill(1e-4);
            if (o == 6) m[9] = 0.5;
            // The comma keeps both assignments under the condition; a semicolon there would put A4
            // into every octave.
            if (o == 5) m[0] = m[4] = 0.35, m[9] = 0.25;
            const OctavePacket p = MakeOctavePacket(o, -50, 10, 440, m);
            g->ReceiveControlMsg(cqtDisplayTag, 0, sizeof p, &p);
        }
    const EstimatePacket e = Estimates(442.3, 9, 1, 9, 9, 1, 7.4);
    g->ReceiveControlMsg(estimatesTag, 0, sizeof e, &e);
    auto* display = dynamic_cast<ICqtMagnitudes<12, 9>*>(g->GetControlWithTag(cqtDisplayTag));
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(g->GetMouseControl(BarX(a4Bar), 300), display) << "the pointer reaches the display";
    // The pointer is set once and stays put while the scale changes, so all the pictures show the
    // same readout.
    display->OnMouseOver(BarX(a4Bar), 300, IMouseMod{});

    for (const float scale : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const ScaledFrame frame(*g, scale);
        const RasterBackend& raster = frame.raster;
        ASSERT_EQ(raster.Width(), static_cast<int>(1100 * scale));
        // The readout's box: its dark grey ground inside, a lighter frame
        // somewhere across its top edge.
        const IRECT box = display->ReadoutRect();
        // The box is in base units, so positions are multiplied by the scale: the 4 unit inset is
        // 2 pixels at half size and 8 at double.
        const IColor inside = raster.GetPixel(static_cast<int>((box.L + 4) * scale), static_cast<int>((box.T + 4) * scale));
        EXPECT_TRUE(inside.R > 15 && inside.R < 50 && inside.B > inside.R) << inside.R << " " << inside.B;
        int brightest = 0;
        // The scaled top edge may fall between pixel rows, so the brightest of five rows is taken
        // instead of relying on one.
        for (int dy = -2; dy <= 2; ++dy)
            brightest = std::max(brightest, raster.GetPixel(static_cast<int>(CentreX(box) * scale),
                                                            static_cast<int>(box.T * scale) + dy).R);
        EXPECT_GT(brightest, 80) << "the frame";
        // Converting 0.5 to an integer would name the file "x0", hence the separate case.
        const std::string name = scale == 0.5f ? "0.5" : std::to_string(static_cast<int>(scale));
        const std::string path = std::string(SPECTRINE_EDITOR_ARTEFACT_DIR) + "/spectrine-estimates-x" + name + ".png";
        EXPECT_TRUE(raster.WritePng(path)) << path;
    }
}

} // namespace
