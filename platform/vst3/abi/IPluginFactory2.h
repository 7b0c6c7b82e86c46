/*
 * Extends the factory with one lookup that fills a longer class record. IPluginFactory2 derives
 * from IPluginFactory, so the inherited methods keep their vtable slots and getClassInfo2 follows
 * in the next one; a single object can serve callers of both versions.
 */
#pragma once
// Second factory version: class information with flags, sub-categories,
// vendor and versions (8-bit texts).

#include "platform/vst3/abi/IPluginFactory.h"

namespace Steinberg {

struct PClassInfo2 {
    enum { kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128 };

    TUID cid;
    int32 cardinality;
    // Reusing PClassInfo's sizes keeps the first 116 bytes laid out exactly as in PClassInfo; the
    // added fields start behind them.
    char8 category[PClassInfo::kCategorySize];
    char8 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};

static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, cid) == 0);
static_assert(offsetof(PClassInfo2, cardinality) == 16);
static_assert(offsetof(PClassInfo2, category) == 20);
static_assert(offsetof(PClassInfo2, name) == 52);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

class IPluginFactory2 : public IPluginFactory {
public:
    // Hides the inherited iid; a query with the base's identifier asks for IPluginFactory instead.
    static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

    virtual tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

} // namespace Steinberg
