// Facts of our own declarations with the Windows (COM) identifier order and
// result codes, compiled on this platform.
#define SPECTRINE_VST3_COM_COMPATIBLE 1
#include "platform/vst3/abi/Vst3.h"
#include "tests/vst3-abi/AbiFacts.h"
#include "tests/vst3-abi/AbiProbe.h"

#define ABI_ID_OF(ns, name)                               \
    [] {                                                  \
        constexpr Steinberg::Uid copy = ns::name::iid;    \
        return bytesOf(copy.bytes);                       \
    }()
#define ABI_NAME_OF(our, ref) our
#define ABI_COLLECTOR AbiCheck::ourComFacts
#include "tests/vst3-abi/CollectFacts.inc"
