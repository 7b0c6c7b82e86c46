/*
 * Checks the editor's static layout: which controls are attached, in what order, where, and in
 * which text style. The first test builds the graphics context on a resource provider that finds
 * nothing, runs the layout once, and walks the attached controls in step with a table of expected
 * rows. A row's position in that table is the control's index, so adding or moving a control
 * shifts every later index the test uses. The second test needs no graphics context: it computes
 * the regions for 1100 x 550 and checks the proportions behind the table's figures.
 */
#include "editor/EditorLayout.h"

#include "editor/IChromaFeature.h"
#include "editor/ICqtMagnitudes.h"
#include "editor/IEstimateLabels.h"
#include "editor/IOctaveMagnitudes.h"
#include "platform/graphics/ICaptionControl.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/ITextControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace iplug::igraphics;

// Records which resources the context asks for, and has none.
struct LoggingResources : IResourceProvider {
    // Mutable because FindResource is const yet has to log each request.
    mutable std::vector<std::string> requests;
    std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type) const override
    {
        // Stored as type, colon, name, for example "TTF:ARIBLK.TTF". Repeated requests are kept,
        // so the log shows both order and count.
        requests.push_back(std::string(type) + ":" + std::string(name));
        return {};
    }
};

// Selects which cast and which checks the switch applies to a row.
enum class Kind { Text, Caption, Cqt, Chroma, Octave };

// Expected state of one control. Fields that do not apply to a kind hold nullptr, -1 or a default
// style, and the switch does not read them.
struct Row {
    Kind kind;
    int tag;
    IRECT rect;
    const char* str;  // text controls
    int param;        // captions
    IText style;      // text controls and captions
};

const IColor white(255, 255, 255, 255);
const IColor black(255, 0, 0, 0);

// Takes the font before the size, the reverse of IText. The angle and the two trailing colours are
// the same for every style, and they matter because whole IText values are compared.
IText Style(const char* font, float size, const IColor& colour, EAlign align, EVAlign valign)
{
    return IText(size, colour, font, align, valign, 0.0f, white, black);
}

TEST(EditorLayout, AttachesEveryControlInOrderAtBaseSize)
{
    // Declared before the context that receives its address, so it is destroyed after it.
    LoggingResources module;
    auto g = MakeSpectrineGraphics(&module);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), 1100);
    EXPECT_EQ(g->Height(), 550);
    EXPECT_EQ(g->FPS(), 60);
    EXPECT_EQ(g->GetDrawScale(), 1.0f);
    LayoutSpectrineEditor(*g);

    // The fonts are asked for in order; the Roboto resource is never loaded,
    // and the failed loads do not stop the layout.
    EXPECT_EQ(module.requests, (std::vector<std::string>{"TTF:ARIALBD.TTF", "TTF:ARIALBD.TTF", "TTF:ARIBLK.TTF"}));

    // The background and the corner resizer have their own accessors and are not among the
    // controls counted by NControls, so neither has a row in the table.
    ASSERT_NE(g->GetBackgroundControl(), nullptr);
    EXPECT_EQ(g->GetBackgroundControl()->GetColor(), IColor(255, 13, 7, 63));
    ASSERT_NE(g->GetCornerResizer(), nullptr);
    EXPECT_EQ(g->GetResizerMode(), EUIResizerMode::Scale);
    EXPECT_FALSE(g->GetLayoutOnResize());
    // An 18 px square, 1 px in from the right and bottom edges: 1100 - 1 = 1099 and 550 - 1 = 549.
    EXPECT_EQ(g->GetCornerResizer()->GetRECT(), IRECT(1081, 531, 1099, 549));

    const IText header = Style("Ariblk", 15, white, EAlign::Center, EVAlign::Middle);
    const IText caption = Style("Roboto-Regular", 15, black, EAlign::Center, EVAlign::Middle);
    const IText title = Style("Ariblk", 30, white, EAlign::Center, EVAlign::Middle);
    const IText version = Style("Ariblk", 18, white, EAlign::Near, EVAlign::Middle);
    const IText web = Style("Ariblk", 18, white, EAlign::Far, EVAlign::Middle);
    // Filler for the chart rows, whose styles are checked separately after the loop.
    const IText none;
    // Rectangles as 1100 x 550 gives them, to two decimals.
    const std::vector<Row> rows{
        {Kind::Text, -1, {0, 0, 125.71f, 22}, "Channel: ", -1, header},
        {Kind::Caption, -1, {138.29f, 2.2f, 238.86f, 19.8f}, nullptr, 1, caption},
        {Kind::Text, -1, {251.43f, 0, 377.14f, 22}, "Range: ", -1, header},
        {Kind::Caption, -1, {389.71f, 2.2f, 490.29f, 19.8f}, nullptr, 2, caption},
        {Kind::Caption, -1, {515.43f, 2.2f, 616.0f, 19.8f}, nullptr, 3, caption},
        {Kind::Text, -1, {628.57f, 0, 754.29f, 22}, "Tuning: ", -1, header},
        {Kind::Caption, -1, {766.86f, 2.2f, 867.43f, 19.8f}, nullptr, 0, caption},
        {Kind::Cqt, 0, {0, 22, 880, 506}, nullptr, -1, none},
        {Kind::Chroma, 1, {880, 0, 1100, 247.94f}, nullptr, -1, none},
        {Kind::Octave, 2, {880, 258.06f, 1100, 506}, nullptr, -1, none},
        {Kind::Text, -1, {0, 506, 1100, 550}, "", -1, title},
        {Kind::Text, -1, {0, 506, 1100, 550}, "Spectrine", -1, title},
        {Kind::Text, -1, {22, 506, 1100, 550}, "Version 0.1.0", -1, version},
        {Kind::Text, -1, {0, 506, 1078, 550}, "https://spectrine.example.org", -1, web},
    };
    // The table's fourteen rows first, unchanged; the estimate labels after
    // them, in the footer.
    ASSERT_EQ(g->NControls(), static_cast<int>(rows.size()) + 1);
    // Index 14, just past the table, is the last control.
    auto* labels = dynamic_cast<IEstimateLabels*>(g->GetControl(static_cast<int>(rows.size())));
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->GetTag(), estimatesTag);
    EXPECT_GE(labels->GetRECT().T, 506.0f);
    EXPECT_LE(labels->GetRECT().B, 550.0f);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const Row& row = rows[i];
        IControl* c = g->GetControl(i);
        EXPECT_EQ(c->GetTag(), row.tag);
        // The table's figures are rounded to 0.01.
        EXPECT_NEAR(c->GetRECT().L, row.rect.L, 0.005);
        EXPECT_NEAR(c->GetRECT().T, row.rect.T, 0.005);
        EXPECT_NEAR(c->GetRECT().R, row.rect.R, 0.005);
        EXPECT_NEAR(c->GetRECT().B, row.rect.B, 0.005);
        switch (row.kind) {
        case Kind::Text: {
            auto* t = dynamic_cast<ITextControl*>(c);
            // A fatal assertion, so the dereferences below are not reached with a null pointer.
            ASSERT_NE(t, nullptr);
            // Rules out a caption standing where plain text is expected.
            EXPECT_EQ(dynamic_cast<ICaptionControl*>(c), nullptr);
            EXPECT_EQ(t->GetStr(), row.str);
            EXPECT_EQ(t->GetText(), row.style);
            // Only the first footer row paints the black band.
            EXPECT_EQ(t->GetBGColor(), i == 10 ? black : IColor(0, 0, 0, 0));
            break;
        }
        case Kind::Caption: {
            auto* t = dynamic_cast<ICaptionControl*>(c);
            ASSERT_NE(t, nullptr);
            // The parameter index is not the position in the header: from left to right the
            // captions carry 1, 2, 3, 0.
            EXPECT_EQ(t->GetParamIdx(), row.param);
            EXPECT_EQ(t->GetText(), row.style);
            EXPECT_EQ(t->GetBGColor(), IColor(255, 200, 200, 200));
            break;
        }
        // The extra parentheses keep the comma in <12, 9> from splitting the macro's arguments.
        case Kind::Cqt: EXPECT_NE((dynamic_cast<ICqtMagnitudes<12, 9>*>(c)), nullptr); break;
        case Kind::Chroma: EXPECT_NE(dynamic_cast<IChromaFeature<12>*>(c), nullptr); break;
        case Kind::Octave: EXPECT_NE(dynamic_cast<IOctaveMagnitudes<9>*>(c), nullptr); break;
        }
    }

    // The charts receive the display title style through the style record.
    const IText displayTitle = Style("Roboto-Regular", 14, white, EAlign::Center, EVAlign::Bottom);
    // Indices 8 and 9 are the Chroma and Octave rows above and must follow them if the table
    // changes.
    EXPECT_EQ(dynamic_cast<IChromaFeature<12>*>(g->GetControl(8))->titleStyle, displayTitle);
    EXPECT_EQ(dynamic_cast<IOctaveMagnitudes<9>*>(g->GetControl(9))->titleStyle, displayTitle);
    const IVStyle chartStyle = SpectrineChartStyle();
    EXPECT_EQ(chartStyle.mValueText, displayTitle);
    // Value and label text differ only in vertical alignment.
    EXPECT_EQ(chartStyle.mLabelText, displayTitle.WithVAlign(EVAlign::Middle));
    EXPECT_EQ(chartStyle.GetColor(EVColor::Frame), black);
    // A colour the chart style leaves at its default, unlike the frame.
    EXPECT_EQ(chartStyle.GetColor(EVColor::Foreground), DEFAULT_STYLE.GetColor(EVColor::Foreground));
}

TEST(EditorLayout, HeaderCellsAreSevenEqualSteps)
{
    // Seven cells of one seventh of 880 across a strip exactly 22 high; each
    // caption is its cell scaled by 0.8 about the centre.
    const SpectrineRegions r = ComputeSpectrineRegions(1100, 550);
    // Cell 1 spans 125.71 to 251.43. Scaling by 0.8 trims a tenth of the width, 12.57, from each
    // side, giving the 138.29 to 238.86 of the table's first caption.
    for (int i = 0; i < headerCellCount; ++i) {
        SCOPED_TRACE(i);
        const IRECT& cell = r.headerCells[i];
        // Seven shifts by a width computed in single precision: within 1e-4.
        EXPECT_NEAR(cell.L, 880.0 / 7 * i, 1e-4);
        EXPECT_NEAR(cell.R, 880.0 / 7 * (i + 1), 1e-4);
        EXPECT_EQ(cell.T, 0.0f);
        EXPECT_EQ(cell.B, 22.0f);
        const IRECT caption = CaptionRect(cell);
        EXPECT_NEAR(caption.L, 880.0 / 7 * (i + 0.1), 1e-4);
        EXPECT_NEAR(caption.R, 880.0 / 7 * (i + 0.9), 1e-4);
        EXPECT_NEAR(caption.T, 2.2, 1e-5);
        EXPECT_NEAR(caption.B, 19.8, 1e-5);
    }
    // The footer starts where the spectrum and the lower chart end: 0.92 · 550 = 506.
    EXPECT_EQ(r.footer.T, 506.0f);
    EXPECT_EQ(r.spectrum.B, 506.0f);
    EXPECT_EQ(r.octaveArea.B, 506.0f);
    // The gap between the charts is 10.12 px, which is 258.06 - 247.94 in the table.
    EXPECT_NEAR(r.octaveArea.T - r.noteArea.B, 0.02 * 506, 1e-4);
}

} // namespace
