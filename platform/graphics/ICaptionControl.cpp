#include "platform/graphics/ICaptionControl.h"

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsDelegate.h"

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
    mStr = GetCaptionText();
    ITextControl::Draw(g);
}

void ICaptionControl::OnMouseDown(float, float, const IMouseMod& mod) {
    if (mod.L && GetUI()) GetUI()->RequestParamEdit(*this, GetParamIdx());
}

} // namespace iplug::igraphics
