// Facts of the reference headers with their COM identifier order forced on,
// for comparison with our Windows order. Only the identifiers are compared:
// on a non-Windows system the headers' COM mode picks a third set of result
// codes that no platform uses.
#include "pluginterfaces/base/fplatform.h"
#undef COM_COMPATIBLE
#define COM_COMPATIBLE 1
#include "tests/vst3-abi/ReferenceHeaders.h"
#include "tests/vst3-abi/AbiFacts.h"
#include "tests/vst3-abi/AbiProbe.h"

#define ABI_ID_OF(ns, name) bytesOf(ns::name##_iid)
#define ABI_NAME_OF(our, ref) ref
#define ABI_COLLECTOR AbiCheck::referenceComFacts
#include "tests/vst3-abi/CollectFacts.inc"
