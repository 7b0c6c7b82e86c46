// Facts of our own declarations in this platform's identifier order.
#include "platform/vst3/abi/Vst3.h"
#include "tests/vst3-abi/AbiFacts.h"
#include "tests/vst3-abi/AbiProbe.h"

// A constexpr copy, so that the identifier variables themselves are never
// odr-used (the Windows-order collector defines them with other values).
#define ABI_ID_OF(ns, name)                               \
    [] {                                                  \
        constexpr Steinberg::Uid copy = ns::name::iid;    \
        return bytesOf(copy.bytes);                       \
    }()
#define ABI_NAME_OF(our, ref) our
#define ABI_COLLECTOR AbiCheck::ourFacts
#include "tests/vst3-abi/CollectFacts.inc"

bool AbiCheck::slotsReadable()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return true;
#else
    return false;
#endif
}
