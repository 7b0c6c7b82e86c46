/*
 * Passes a control's reads and edits to the plug-in's parameters, and the plug-in's control
 * messages to the graphics context. Nothing about a parameter is stored here except the caption
 * text last seen for each, which decides what is redrawn. Value edits arrive as text or as a plain
 * number and leave normalized through the same framework call; the caller places the begin and end
 * calls around them, as no setter does so itself.
 */
#include "platform/vst3/EditorDelegate.h"

#include "platform/framework/IParam.h"
#include "platform/framework/IPlugBase.h"
#include "platform/graphics/IGraphics.h"

#include <cmath>
#include <string>

namespace iplug::vst3 {

int EditorDelegate::NParams() const { return mPlugin.NParams(); }

void EditorDelegate::MarkChangedCaptions()
{
    if (mGraphics == nullptr)
        return;
    const int n = NParams();
    // Entries already seen survive the resize and new ones start empty. A built text holds at
    // least the newline, so it never equals an empty entry: the first pass after SetGraphics marks
    // every parameter.
    mCaptionTexts.resize(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        std::string text = GetParamDisplayText(i);
        // The separator keeps value and unit apart: without it "1" with label "0x" would compare
        // equal to "10" with label "x".
        text += '\n';
        text += GetParamLabel(i);
        if (text != mCaptionTexts[static_cast<size_t>(i)]) {
            mCaptionTexts[static_cast<size_t>(i)] = std::move(text);
            mGraphics->SetParamDirty(i);
        }
    }
}

std::string EditorDelegate::GetParamDisplayText(int paramIdx) const
{
    const IParam* param = mPlugin.GetParam(paramIdx);
    return param ? param->GetDisplay() : std::string();
}

std::string EditorDelegate::GetParamLabel(int paramIdx) const
{
    const IParam* param = mPlugin.GetParam(paramIdx);
    return param ? param->GetLabel() : std::string();
}

bool EditorDelegate::IsParamList(int paramIdx) const
{
    const IParam* param = mPlugin.GetParam(paramIdx);
    return param && param->Type() == IParam::kTypeEnum;
}

std::vector<std::string> EditorDelegate::GetParamListTexts(int paramIdx) const
{
    std::vector<std::string> texts;
    const IParam* param = mPlugin.GetParam(paramIdx);
    if (!param || param->Type() != IParam::kTypeEnum)
        return texts;
    // An enumeration holds the integers min to min + steps.
    const int steps = param->GetNSteps();
    // A menu longer than this could not be shown anyway.
    constexpr int kMaxEntries = 256;
    // The bound is inclusive: min 2 with 3 steps lists the texts of 2, 3, 4 and 5, so entry i
    // stands for min + i.
    for (int i = 0; i <= steps && i < kMaxEntries; ++i)
        texts.push_back(param->GetDisplay(param->GetMin() + i));
    return texts;
}

void EditorDelegate::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    mPlugin.BeginInformHostOfParamChangeFromUI(paramIdx);
}

bool EditorDelegate::SetParamFromText(int paramIdx, std::string_view text)
{
    const IParam* param = mPlugin.GetParam(paramIdx);
    double value = 0.0;
    // The copy supplies the terminating null, which a string_view does not promise.
    if (!param || !param->StringToValue(std::string(text).c_str(), value))
        return false;
    // StringToValue has clamped; the framework tells the plug-in and the host.
    mPlugin.SendParameterValueFromUI(paramIdx, param->ToNormalized(value));
    return true;
}

bool EditorDelegate::GetParamValue(int paramIdx, double& plain) const
{
    const IParam* param = mPlugin.GetParam(paramIdx);
    if (!param)
        return false;
    // Written only on success; on false the caller's variable keeps its old value.
    plain = param->Value();
    return true;
}

bool EditorDelegate::GetParamDefault(int paramIdx, double& plain) const
{
    const IParam* param = mPlugin.GetParam(paramIdx);
    if (!param)
        return false;
    plain = param->GetDefault();
    return true;
}

bool EditorDelegate::SetParamValue(int paramIdx, double plain)
{
    const IParam* param = mPlugin.GetParam(paramIdx);
    // NaN is refused up front because it compares false with both limits and could slip through a
    // clamp.
    if (!param || !std::isfinite(plain))
        return false;
    // ToNormalized clamps; the framework tells the plug-in and the host.
    mPlugin.SendParameterValueFromUI(paramIdx, param->ToNormalized(param->Constrain(plain)));
    return true;
}

void EditorDelegate::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    mPlugin.EndInformHostOfParamChangeFromUI(paramIdx);
}

void EditorDelegate::OnMessageFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
    if (mGraphics)
        mGraphics->ReceiveControlMsg(ctrlTag, msgTag, dataSize, data);
}

} // namespace iplug::vst3
