#include "tools/render/EditorView.h"

#include "editor/EditorLayout.h"
#include "protocol/MeterPacket.h"
#include "resources/fonts/EmbeddedResources.h"

#include <cstring>

namespace Render {

using iplug::IParam;

std::string ParameterTexts::GetParamDisplayText(int paramIdx) const
{
    const IParam* p = mPlugin.GetParam(paramIdx);
    return p != nullptr ? p->GetDisplay() : std::string();
}

std::string ParameterTexts::GetParamLabel(int paramIdx) const
{
    const IParam* p = mPlugin.GetParam(paramIdx);
    return p != nullptr ? p->GetLabel() : std::string();
}

bool ParameterTexts::IsParamList(int paramIdx) const
{
    const IParam* p = mPlugin.GetParam(paramIdx);
    return p != nullptr && p->Type() == IParam::kTypeEnum;
}

std::vector<std::string> ParameterTexts::GetParamListTexts(int paramIdx) const
{
    std::vector<std::string> texts;
    if (const IParam* p = mPlugin.GetParam(paramIdx); p != nullptr && p->Type() == IParam::kTypeEnum)
        for (int i = 0; i <= p->GetNSteps(); ++i)
            texts.push_back(p->GetDisplay(p->GetMin() + i));
    return texts;
}

EditorView::EditorView(iplug::IPlugVST3& plugin, float scale)
    : mPlugin(plugin)
    , mTexts(plugin)
    , mGraphics(MakeSpectrineGraphics(&Resources::ModuleResources(), &mTexts))
{
    LayoutSpectrineEditor(*mGraphics);
    mGraphics->SetScale(scale);
    mPlugin.AttachControlMessageReceiver(this);
}

EditorView::~EditorView()
{
    mPlugin.DetachControlMessageReceiver(this);
}

namespace {

// The packet of that kind in data, when data holds a whole one.
template <typename Packet>
bool Unpack(int dataSize, const void* data, Packet& packet)
{
    if (data == nullptr || dataSize < static_cast<int>(sizeof(Packet)))
        return false;
    std::memcpy(&packet, data, sizeof(Packet));
    return true;
}

} // namespace

void EditorView::OnMessageFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
    if (ctrlTag == cqtDisplayTag) {
        OctavePacket p;
        if (Unpack(dataSize, data, p)) {
            const double o = p.values[0];
            if (o >= 0.0 && o <= 8.0 && o == static_cast<int>(o))
                for (int k = 0; k < 12; ++k)
                    mLatest.magnitudes[static_cast<int>(o)][k] = p.values[4 + k];
        }
    } else if (ctrlTag == noteDistributionTag) {
        PitchClassPacket p;
        if (Unpack(dataSize, data, p))
            std::memcpy(mLatest.pitchClasses, p.values, sizeof mLatest.pitchClasses);
    } else if (ctrlTag == octaveMagnitudesTag) {
        OctaveMeanPacket p;
        if (Unpack(dataSize, data, p))
            std::memcpy(mLatest.octaveMeans, p.values, sizeof mLatest.octaveMeans);
    }
    mGraphics->ReceiveControlMsg(ctrlTag, msgTag, dataSize, data);
}

void EditorView::Draw(iplug::igraphics::RasterBackend& image)
{
    mGraphics->SetBackend(&image);
    mGraphics->Draw(false);
    mGraphics->SetBackend(nullptr);
}

} // namespace Render
