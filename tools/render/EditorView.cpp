/*
 * Runs the editor's real layout without a window. Messages from the plug-in arrive in
 * OnMessageFromDelegate, which copies the numbers it knows into mLatest and then passes the
 * message on to the graphics. Draw renders the current state into a caller's image, while
 * ParameterTexts answers the graphics' questions about parameters straight from the plug-in.
 */
#include "tools/render/EditorView.h"

#include "editor/EditorLayout.h"
#include "protocol/MeterPacket.h"
#include "resources/fonts/EmbeddedResources.h"

#include <cstring>

namespace Render {

using iplug::IParam;

std::string ParameterTexts::GetParamDisplayText(int paramIdx) const
{
    // The null test makes an index without a parameter yield an empty text.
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
    // The step count is inclusive: 3 steps from a minimum of 0 give four texts, for the values 0
    // to 3.
    if (const IParam* p = mPlugin.GetParam(paramIdx); p != nullptr && p->Type() == IParam::kTypeEnum)
        for (int i = 0; i <= p->GetNSteps(); ++i)
            texts.push_back(p->GetDisplay(p->GetMin() + i));
    return texts;
}

// mTexts is declared before mGraphics, which receives its address, so it is built first and
// destroyed last.
EditorView::EditorView(iplug::IPlugBase& plugin, float scale)
    : mPlugin(plugin)
    , mTexts(plugin)
    , mGraphics(MakeSpectrineGraphics(&Resources::ModuleResources(), &mTexts))
{
    LayoutSpectrineEditor(*mGraphics);
    mGraphics->SetScale(scale);
    // Attached last, since a message needs mGraphics to be in place.
    mPlugin.AttachControlMessageReceiver(this);
}

EditorView::~EditorView()
{
    // Detaching in the body stops messages while mGraphics still exists; the members are destroyed
    // afterwards.
    mPlugin.DetachControlMessageReceiver(this);
}

namespace {

// The packet of that kind in data, when data holds a whole one.
template <typename Packet>
bool Unpack(int dataSize, const void* data, Packet& packet)
{
    // Null or short data leaves the packet unused, and the caller then keeps its previous values.
    if (data == nullptr || dataSize < static_cast<int>(sizeof(Packet)))
        return false;
    // Copied rather than cast, as the bytes need not be aligned for Packet.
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
            // The octave arrives as a double and becomes a row index, so it must be whole and from
            // 0 to 8. 3.5 is dropped, and NaN fails the first comparison before any cast.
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
    } else if (ctrlTag == estimatesTag) {
        EstimatePacket p;
        if (Unpack(dataSize, data, p)) {
            // 11.0 gives 11, while -1, 12 and NaN all give -1, meaning none.
            const auto pitchClass = [](double v) { return v >= 0.0 && v < 12.0 ? static_cast<int>(v) : -1; };
            const int quality = static_cast<int>(p.values[3]);
            // Reset first, so a packet without a valid root and quality clears the previous chord
            // instead of leaving it standing. A bass out of range becomes -1 but does not reject
            // the chord.
            mLatest.chord = Analysis::Chord{};
            if (pitchClass(p.values[2]) >= 0 && quality >= 0 && quality < Analysis::chordQualityCount) {
                mLatest.chord.root = pitchClass(p.values[2]);
                mLatest.chord.quality = static_cast<Analysis::ChordQuality>(quality);
                mLatest.chord.bass = pitchClass(p.values[4]);
            }
            mLatest.tuningHz = p.values[0];
            mLatest.tuningConfidence = p.values[1];
            mLatest.keyTonic = pitchClass(p.values[5]);
            mLatest.keyMode = p.values[6] == 1.0 ? 1 : 0;
            mLatest.keyStrength = p.values[7];
            // The cents lie octave by octave, 12 to a row: octave 2, bin 5 is 29 places after the
            // offset. The levels below use the same order from their own offset.
            for (int o = 0; o < 9; ++o)
                for (int k = 0; k < 12; ++k)
                    mLatest.cents[o][k] = p.values[estimateCentsOffset + 12 * o + k];
            for (int o = 0; o < 9; ++o)
                for (int k = 0; k < 12; ++k)
                    mLatest.levels[o][k] = p.values[estimateLevelsOffset + 12 * o + k];
            mLatest.inputOffsetCents = p.values[estimateInputOffsetIndex];
        }
    }
    // Every message is forwarded, even one whose tag or size was not accepted above.
    mGraphics->ReceiveControlMsg(ctrlTag, msgTag, dataSize, data);
}

void EditorView::Draw(iplug::igraphics::RasterBackend& image)
{
    mGraphics->SetBackend(&image);
    mGraphics->Draw(false);
    // Cleared so that the graphics keeps no pointer to an image the caller may destroy.
    mGraphics->SetBackend(nullptr);
}

} // namespace Render
