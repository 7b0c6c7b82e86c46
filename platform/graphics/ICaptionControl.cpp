/*
 * Draws a parameter's value as text and turns mouse input into edits of that parameter. Text is
 * fetched from the delegate at each draw, so no copy of the value has to be kept in step.
 * Double-click and wheel work out a new plain value and pass it to Edit, while a single click only
 * asks the context for an edit. Each path checks the delegate and the index range before it uses
 * the parameter.
 */
#include "platform/graphics/ICaptionControl.h"

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsDelegate.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text, const IColor& bgColor,
                                 bool showParamLabel)
    : ITextControl(bounds, paramIdx, "", text, bgColor), mShowParamLabel(showParamLabel) {
    // Unlike a plain text, a caption is clicked to edit its parameter.
    SetIgnoreMouse(false);
}

std::string ICaptionControl::GetCaptionText() const {
    const IGraphics* ui = GetUI();
    const IGraphicsDelegate* delegate = ui ? ui->GetDelegate() : nullptr;
    const int idx = GetParamIdx();
    if (!delegate || idx < 0 || idx >= delegate->NParams()) return {};
    std::string caption = delegate->GetParamDisplayText(idx);
    if (mShowParamLabel) {
        const std::string unit = delegate->GetParamLabel(idx);
        if (!unit.empty()) caption += " " + unit;
    }
    return caption;
}

void ICaptionControl::Draw(IGraphics& g) {
    // Refreshed before the base class draws, so the text follows changes made elsewhere, such as
    // by the host.
    mStr = GetCaptionText();
    ITextControl::Draw(g);
}

void ICaptionControl::OnMouseDown(float, float, const IMouseMod& mod) {
    if (mod.L && GetUI()) GetUI()->RequestParamEdit(*this, GetParamIdx());
}

void ICaptionControl::SetWheelSteps(double step, double fineStep) {
    const auto usable = [](double v) { return std::isfinite(v) && v > 0.0 ? v : 0.0; };
    mWheelStep = usable(step);
    // An unusable fine step falls back to the coarse one, so the fine step, which is also the
    // rounding grid, is above zero whenever the coarse step is.
    mFineWheelStep = usable(fineStep) > 0.0 ? usable(fineStep) : mWheelStep;
}

void ICaptionControl::Edit(double plain) {
    IGraphics* ui = GetUI();
    IGraphicsDelegate* delegate = ui ? ui->GetDelegate() : nullptr;
    const int idx = GetParamIdx();
    if (!delegate || idx < 0 || idx >= delegate->NParams()) return;
    // Begin and end bracket the set, so that the change forms one complete gesture.
    delegate->BeginInformHostOfParamChangeFromUI(idx);
    delegate->SetParamValue(idx, plain);
    delegate->EndInformHostOfParamChangeFromUI(idx);
    ui->SetParamDirty(idx);
}

// Overridden because the base class would treat the second press as another OnMouseDown and
// request an edit again.
void ICaptionControl::OnMouseDblClick(float, float, const IMouseMod& mod) {
    const IGraphics* ui = GetUI();
    const IGraphicsDelegate* delegate = ui ? ui->GetDelegate() : nullptr;
    const int idx = GetParamIdx();
    double value = 0.0;
    if (!mod.L || !delegate || idx < 0 || idx >= delegate->NParams() || !delegate->GetParamDefault(idx, value)) return;
    Edit(value);
}

bool ICaptionControl::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    const IGraphics* ui = GetUI();
    const IGraphicsDelegate* delegate = ui ? ui->GetDelegate() : nullptr;
    const int idx = GetParamIdx();
    double value = 0.0;
    if (!delegate || idx < 0 || idx >= delegate->NParams() || !std::isfinite(d) || d == 0.f ||
        !delegate->GetParamValue(idx, value))
        return false;
    const bool list = delegate->IsParamList(idx);
    const double step = list ? 1.0 : (mod.S || mod.C) ? mFineWheelStep : mWheelStep;
    if (!(step > 0.0)) return false;
    const double grid = list ? 1.0 : mFineWheelStep;
    // Rounds the sum, not the step: with steps 1 and 0.1, one notch up from 440.04 gives 441.04,
    // which lands on 441.0.
    double next = std::round((value + (d > 0.f ? step : -step)) / grid) * grid;
    if (list) {
        // Past either end of the list nothing changes, and the host hears nothing.
        const double last = double(delegate->GetParamListTexts(idx).size()) - 1.0;
        // An empty list makes last -1; the inner max keeps the upper bound at 0, since clamp needs
        // ordered bounds.
        next = std::clamp(next, 0.0, std::max(0.0, last));
        if (next == value) return true;
    }
    Edit(next);
    return true;
}

} // namespace iplug::igraphics
