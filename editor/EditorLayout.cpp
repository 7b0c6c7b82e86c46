#include "editor/EditorLayout.h"

#include "editor/EditorGeometry.h"
#include "editor/IChromaFeature.h"
#include "editor/IEstimateLabels.h"
#include "editor/ICqtMagnitudes.h"
#include "editor/IOctaveMagnitudes.h"
#include "identity/SpectrineIdentity.h"
#include "platform/graphics/ICaptionControl.h"
#include "platform/graphics/ITextControl.h"
#include "protocol/MeterPacket.h"

#include <string>

using namespace iplug::igraphics;

namespace {

const IColor white(255, 255, 255, 255);
const IColor black(255, 0, 0, 0);

IText Style(const char* font, float size, const IColor& colour, EAlign align, EVAlign valign)
{
    return IText(size, colour, font, align, valign, 0.0f, IColor(255, 255, 255, 255), IColor(255, 0, 0, 0));
}

IText HeaderLabelStyle() { return Style("Ariblk", 15.0f, white, EAlign::Center, EVAlign::Middle); }
IText CaptionStyle() { return Style("Roboto-Regular", 15.0f, black, EAlign::Center, EVAlign::Middle); }
IText TitleStyle() { return Style("Ariblk", 30.0f, white, EAlign::Center, EVAlign::Middle); }
IText VersionStyle() { return Style("Ariblk", 18.0f, white, EAlign::Near, EVAlign::Middle); }
IText WebAddressStyle() { return Style("Ariblk", 18.0f, white, EAlign::Far, EVAlign::Middle); }
IText DisplayTitleStyle() { return Style("Roboto-Regular", 14.0f, white, EAlign::Center, EVAlign::Bottom); }

} // namespace

std::unique_ptr<IGraphics> MakeSpectrineGraphics(const IResourceProvider* module, IGraphicsDelegate* delegate)
{
    return std::make_unique<IGraphics>(spectrineEditorWidth, spectrineEditorHeight, spectrineEditorFps, 1.0f,
                                       module, delegate);
}

IVStyle SpectrineChartStyle()
{
    const IText title = DisplayTitleStyle();
    return DEFAULT_STYLE.WithValueText(title)
        .WithLabelText(title.WithVAlign(EVAlign::Middle))
        .WithColor(EVColor::Frame, black);
}

void LayoutSpectrineEditor(IGraphics& g)
{
    g.AttachCornerResizer(EUIResizerMode::Scale, false);
    g.AttachPanelBackground(IColor(255, 13, 7, 63));

    // "Roboto-Regular" is the layer's default font ID, so every text that
    // names no font is drawn from the bold face. A missing font only falls
    // back to the default, so the results are not needed.
    (void)g.LoadFont("Roboto-Regular", "arialbd.ttf");
    (void)g.LoadFont("Arialbd", "arialbd.ttf");
    (void)g.LoadFont("Ariblk", "ariblk.ttf");

    const SpectrineRegions regions = ComputeSpectrineRegions(static_cast<float>(g.Width()),
                                                             static_cast<float>(g.Height()));
    const auto& cells = regions.headerCells;
    const IColor transparent(0, 0, 0, 0);

    // Wheel steps a user would choose: half a hertz of tuning a notch
    // (a hundredth, the finest the caption shows, with Shift or Control),
    // a decibel of range (the finest the range's captions show, so the
    // modifier changes nothing there). "Channel" steps through its list.
    const auto caption = [](const IRECT& cell, int paramIdx, double step, double fineStep) {
        auto* control = new ICaptionControl(CaptionRect(cell), paramIdx, CaptionStyle());
        control->SetWheelSteps(step, fineStep);
        return control;
    };
    g.AttachControl(new ITextControl(cells[0], "Channel: ", HeaderLabelStyle(), transparent));
    g.AttachControl(caption(cells[1], channelParamIndex, 0.0, 0.0));
    g.AttachControl(new ITextControl(cells[2], "Range: ", HeaderLabelStyle(), transparent));
    g.AttachControl(caption(cells[3], magMinParamIndex, 1.0, 1.0));
    g.AttachControl(caption(cells[4], magMaxParamIndex, 1.0, 1.0));
    g.AttachControl(new ITextControl(cells[5], "Tuning: ", HeaderLabelStyle(), transparent));
    g.AttachControl(caption(cells[6], tuningParamIndex, 0.5, 0.01));

    const IVStyle chartStyle = SpectrineChartStyle();
    auto* spectrum = new ICqtMagnitudes<12, 9>(regions.spectrum);
    g.AttachControl(spectrum, cqtDisplayTag);
    g.AttachControl(new IChromaFeature<12>(regions.noteArea, chartStyle), noteDistributionTag);
    g.AttachControl(new IOctaveMagnitudes<9>(regions.octaveArea, chartStyle), octaveMagnitudesTag);

    // The black footer, then the texts over it.
    g.AttachControl(new ITextControl(regions.footer, "", TitleStyle(), black));
    g.AttachControl(new ITextControl(regions.footer, "Spectrine", TitleStyle(), transparent));
    const std::string version = std::string("Version ") + SpectrineIdentity::kVersion;
    g.AttachControl(new ITextControl(regions.versionText, version.c_str(), VersionStyle(), transparent));
    g.AttachControl(new ITextControl(regions.webAddressText, spectrineWebAddress, WebAddressStyle(), transparent));

    // The estimates, in the footer's free space, above its texts so that a
    // click on the tuning reaches them.
    g.AttachControl(new IEstimateLabels(regions.tuningEstimate, regions.chordEstimate, regions.keyEstimate, spectrum,
                                        tuningParamIndex),
                    estimatesTag);
}
