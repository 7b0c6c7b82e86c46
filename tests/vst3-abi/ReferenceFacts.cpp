// Facts of the reference headers in this platform's identifier order.
#include "tests/vst3-abi/ReferenceHeaders.h"
#include "tests/vst3-abi/AbiFacts.h"
#include "tests/vst3-abi/AbiProbe.h"

#define ABI_ID_OF(ns, name) bytesOf(ns::name##_iid)
#define ABI_NAME_OF(our, ref) ref
#define ABI_COLLECTOR AbiCheck::referenceFacts
#include "tests/vst3-abi/CollectFacts.inc"
