// Compiled (never run) for foreign targets by clang: the declarations'
// own static_asserts check the struct layouts under each target's packing
// and ABI, and the asserts below the Windows identifier order and result
// codes. Expected bytes are the COM GUID forms of the four words.
#include "platform/vst3/abi/Vst3.h"

using namespace Steinberg;

constexpr bool bytesAre(const Uid& id, const unsigned char (&expected)[16])
{
    for (int i = 0; i < 16; ++i)
        if (static_cast<unsigned char>(id.bytes[i]) != expected[i])
            return false;
    return true;
}

static_assert(sizeof(char16) == 2 && sizeof(int32) == 4 && sizeof(TBool) == 1);
static_assert(sizeof(Uid) == 16);

#if defined(_WIN32)
constexpr unsigned char kComponentCom[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                             0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
constexpr unsigned char kProcessorCom[16] = {0x99, 0x3F, 0x04, 0x42, 0xDA, 0xB7, 0x3C, 0x45,
                                             0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D};
constexpr unsigned char kUnknownCom[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
static_assert(bytesAre(Vst::IComponent::iid, kComponentCom));
static_assert(bytesAre(Vst::IAudioProcessor::iid, kProcessorCom));
static_assert(bytesAre(FUnknown::iid, kUnknownCom));
static_assert(kNoInterface == static_cast<tresult>(0x80004002u));
static_assert(kInvalidArgument == static_cast<tresult>(0x80070057u));
static_assert(kNotImplemented == static_cast<tresult>(0x80004001u));
static_assert(kResultFalse == 1 && kResultOk == 0);
#else
constexpr unsigned char kComponent[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                          0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
static_assert(bytesAre(Vst::IComponent::iid, kComponent));
static_assert(kNoInterface == -1 && kInvalidArgument == 2);
#endif

#if SPECTRINE_VST3_64BIT
static_assert(sizeof(void*) == 8);
#endif
