/*
 * Adds a wide-character class record and a way to hand the factory a host object. The interface
 * continues the single inheritance chain, so its two methods come after getClassInfo2 in the
 * vtable and the older lookups stay callable on the same object.
 */
#pragma once
// Third factory version: class information with UTF-16 name, vendor and
// versions (category and sub-categories stay 8-bit), and the host context.

#include "platform/vst3/abi/IPluginFactory2.h"

namespace Steinberg {

struct PClassInfoW {
    enum {
        kVendorSize = PClassInfo2::kVendorSize,
        kVersionSize = PClassInfo2::kVersionSize,
        kSubCategoriesSize = PClassInfo2::kSubCategoriesSize,
    };

    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    // The size counts char16 units, not bytes: 64 units take 128 bytes, which moves classFlags
    // from offset 116 in PClassInfo2 to 180 here. The two records therefore agree only up to name,
    // and texts must be converted field by field.
    char16 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char16 vendor[kVendorSize];
    char16 version[kVersionSize];
    char16 sdkVersion[kVersionSize];
};

static_assert(sizeof(PClassInfoW) == 696 && alignof(PClassInfoW) == 4);
static_assert(offsetof(PClassInfoW, cid) == 0);
static_assert(offsetof(PClassInfoW, cardinality) == 16);
static_assert(offsetof(PClassInfoW, category) == 20);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

    virtual tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult PLUGIN_API setHostContext(FUnknown* context) = 0;
};

} // namespace Steinberg
