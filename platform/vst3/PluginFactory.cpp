/*
 * Answers a host that asks what the module holds and builds instances of its one class. The
 * constructor turns the module description into one factory record and three class records, and
 * the info calls only copy these out, so no record changes once the factory exists. createInstance
 * compares the class id against the description again, builds the plug-in under a process-wide
 * lock and hands over the interface asked for. An exception thrown while building becomes a result
 * code.
 */
#include "platform/vst3/PluginFactory.h"

#include "platform/vst3/PluginInstance.h"
#include "platform/vst3/PluginRegistration.h"
#include "platform/vst3/Strings.h"

#include <cstring>
#include <mutex>
#include <new>

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

// The constructor and createInstance both take the id from here, so the id a host reads in a class
// record is the id createInstance accepts.
Uid ClassId(const ModuleDescription& d) noexcept
{
    return makeUid(d.classIdWords[0], d.classIdWords[1], d.classIdWords[2], d.classIdWords[3]);
}

// The instance maker's lock, created on first use, destroyed at exit.
std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

PluginFactory& PluginFactory::Instance()
{
    static PluginFactory factory;
    return factory;
}

PluginFactory::PluginFactory()
{
    const ModuleDescription& d = GetModuleDescription();
    const Uid cid = ClassId(d);

    // Each record is zeroed whole before it is filled, because the info calls copy it to the host
    // byte for byte: a field not set below reads as zero.
    std::memset(&mFactoryInfo, 0, sizeof mFactoryInfo);
    CopyToField(mFactoryInfo.vendor, PFactoryInfo::kNameSize, d.vendor);
    CopyToField(mFactoryInfo.url, PFactoryInfo::kURLSize, d.url);
    CopyToField(mFactoryInfo.email, PFactoryInfo::kEmailSize, d.email);
    mFactoryInfo.flags = d.factoryFlags;

    std::memset(&mClassInfo, 0, sizeof mClassInfo);
    cid.copyTo(mClassInfo.cid);
    mClassInfo.cardinality = d.cardinality;
    CopyToField(mClassInfo.category, PClassInfo::kCategorySize, d.category);
    CopyToField(mClassInfo.name, PClassInfo::kNameSize, d.name);

    // The same class again in the layout of a newer interface. A host may read any of the three
    // records, so a changed field has to change in all of them.
    std::memset(&mClassInfo2, 0, sizeof mClassInfo2);
    cid.copyTo(mClassInfo2.cid);
    mClassInfo2.cardinality = d.cardinality;
    CopyToField(mClassInfo2.category, PClassInfo::kCategorySize, d.category);
    CopyToField(mClassInfo2.name, PClassInfo::kNameSize, d.name);
    mClassInfo2.classFlags = d.classFlags;
    CopyToField(mClassInfo2.subCategories, PClassInfo2::kSubCategoriesSize, d.subCategories);
    CopyToField(mClassInfo2.vendor, PClassInfo2::kVendorSize, d.classVendor);
    CopyToField(mClassInfo2.version, PClassInfo2::kVersionSize, d.version);
    CopyToField(mClassInfo2.sdkVersion, PClassInfo2::kVersionSize, d.sdkVersion);

    // In this layout name, vendor, version and SDK version are 16-bit text, while category and
    // subcategories stay 8-bit.
    std::memset(&mClassInfoW, 0, sizeof mClassInfoW);
    cid.copyTo(mClassInfoW.cid);
    mClassInfoW.cardinality = d.cardinality;
    CopyToField(mClassInfoW.category, PClassInfo::kCategorySize, d.category);
    CopyToField(mClassInfoW.name, PClassInfo::kNameSize, d.name);
    mClassInfoW.classFlags = d.classFlags;
    CopyToField(mClassInfoW.subCategories, PClassInfoW::kSubCategoriesSize, d.subCategories);
    CopyToField(mClassInfoW.vendor, PClassInfoW::kVendorSize, d.classVendor);
    CopyToField(mClassInfoW.version, PClassInfoW::kVersionSize, d.version);
    CopyToField(mClassInfoW.sdkVersion, PClassInfoW::kVersionSize, d.sdkVersion);
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
    // Each factory interface derives from the one before it, so one pointer serves all four ids.
    return QueryInterface(
        *this, iid, obj,
        {{static_cast<IPluginFactory3*>(this),
          {FUnknown::iid, IPluginFactory::iid, IPluginFactory2::iid, IPluginFactory3::iid}}});
}

uint32 PLUGIN_API PluginFactory::addRef()
{
    return mRefCount.AddRef();
}

uint32 PLUGIN_API PluginFactory::release()
{
    // The object outlives its references.
    return mRefCount.ReleaseNotBelowZero();
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    std::memcpy(info, &mFactoryInfo, sizeof mFactoryInfo);
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses()
{
    return 1;
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    // countClasses reports one class, so 0 is the only valid index.
    if (info == nullptr || index != 0)
        return kInvalidArgument;
    std::memcpy(info, &mClassInfo, sizeof mClassInfo);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (info == nullptr || index != 0)
        return kInvalidArgument;
    std::memcpy(info, &mClassInfo2, sizeof mClassInfo2);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (info == nullptr || index != 0)
        return kInvalidArgument;
    std::memcpy(info, &mClassInfoW, sizeof mClassInfoW);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown*)
{
    // Instances get the host's context through initialize.
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    // The result pointer is checked first and then cleared, so every later failure leaves the
    // caller with null.
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    // The class id arrives as raw bytes, not as readable text, although its type is a string
    // pointer.
    if (!ClassId(GetModuleDescription()).matches(cid))
        return kNoInterface;

    PluginInstance* instance = nullptr;
    try {
        // The lock ends with the try block: it covers making the plug-in and its wrapper, not the
        // queryInterface call below.
        std::lock_guard lock(InstanceLock());
        instance = new PluginInstance(MakePluginInstance());
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
    // The caller owns exactly the reference queryInterface adds; an unknown
    // interface leaves none and destroys the instance.
    const tresult result = instance->queryInterface(iid, obj);
    // Traced: the count is 1 after construction, 2 once a known interface is found and 1 after
    // this line. With an unknown interface it goes from 1 to 0 and the instance is gone, so it
    // must not be touched from here on.
    instance->release();
    return result;
}

} // namespace iplug::vst3
