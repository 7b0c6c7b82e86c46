// Compares our VST 3 declarations with the reference interface headers:
// identifiers byte for byte (in both platforms' orders), vtable slots and
// method signatures, struct sizes, alignments and field offsets, constants.

#include "tests/vst3-abi/AbiFacts.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using AbiCheck::Facts;

// Identifiers are compared as text so that a mismatch prints readable digits. Each byte gives two,
// with a leading zero where needed: 1 becomes "01".
std::string hex(const AbiCheck::Bytes16& bytes)
{
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

// A std::map iterates in key order, so two maps with the same keys give equal vectors, whatever
// order they were filled in.
template <class Map>
std::vector<std::string> keysOf(const Map& map)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : map)
        keys.push_back(key);
    return keys;
}

// The four fact tables are built once for the whole suite and shared by its tests, which only read
// them, so the tests do not depend on their order.
class AbiCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ours = new Facts(AbiCheck::ourFacts());
        oursCom = new Facts(AbiCheck::ourComFacts());
        reference = new Facts(AbiCheck::referenceFacts());
        referenceCom = new Facts(AbiCheck::referenceComFacts());
    }
    static void TearDownTestSuite()
    {
        delete ours;
        delete oursCom;
        delete reference;
        delete referenceCom;
    }

    static inline Facts* ours = nullptr;
    static inline Facts* oursCom = nullptr;
    static inline Facts* reference = nullptr;
    static inline Facts* referenceCom = nullptr;
};

// The other tests walk the reference's names and look each one up on our side with at(), which
// throws for a missing name. This test reports such a gap as a plain difference and also catches
// items that only our side has.
TEST_F(AbiCheckTest, BothSidesCoverTheSameItems)
{
    EXPECT_EQ(keysOf(ours->interfaces), keysOf(reference->interfaces));
    EXPECT_EQ(keysOf(ours->structs), keysOf(reference->structs));
    EXPECT_EQ(keysOf(ours->constants), keysOf(reference->constants));
    EXPECT_EQ(keysOf(ours->strings), keysOf(reference->strings));
    // Equal key lists would also pass if both sides had lost the same interface; the fixed count
    // catches that.
    EXPECT_EQ(ours->interfaces.size(), 28u);
}

TEST_F(AbiCheckTest, IdentifiersMatchByteForByteInBothOrders)
{
    for (const auto& [name, reference_] : reference->interfaces) {
        SCOPED_TRACE(name);
        EXPECT_EQ(hex(ours->interfaces.at(name).id), hex(reference_.id));
        EXPECT_EQ(hex(oursCom->interfaces.at(name).id), hex(referenceCom->interfaces.at(name).id));
    }
    // Guards the comparison itself: the two orders must really differ where
    // the first two words are not zero (a merged definition would hide it).
    EXPECT_EQ(hex(ours->interfaces.at("IComponent").id), "E831FF31F2D54301928EBBEE25697802");
    // The COM order reverses the first four bytes and each of the next two pairs: E831FF31 becomes
    // 31FF31E8, F2D5 becomes D5F2 and 4301 becomes 0143. The last eight bytes stay as they are.
    EXPECT_EQ(hex(oursCom->interfaces.at("IComponent").id), "31FF31E8D5F20143928EBBEE25697802");
    // Its first eight bytes are zero, so this identifier reads the same in either order and could
    // not reveal a mix-up.
    EXPECT_EQ(hex(oursCom->interfaces.at("FUnknown").id), "0000000000000000C000000000000046");
}

TEST_F(AbiCheckTest, VtablesHaveTheSameSlotsAndSignatures)
{
    if (!AbiCheck::slotsReadable())
        GTEST_SKIP() << "vtable slots are read from Itanium member-function pointers";
    for (const auto& [name, theirs] : reference->interfaces) {
        SCOPED_TRACE(name);
        const auto& mine = ours->interfaces.at(name);
        EXPECT_TRUE(mine.derivesFromBase);
        EXPECT_TRUE(theirs.derivesFromBase);
        // A slot count that was never filled in is -1 and must not pass as a match between two
        // unreadable sides.
        ASSERT_GT(theirs.slotCount, 0);
        EXPECT_EQ(mine.slotCount, theirs.slotCount);
        // This has to stop the test, because the loop below indexes both lists with the same i.
        ASSERT_EQ(mine.methods.size(), theirs.methods.size());
        // The listed methods are the interface's own, so they fill the last
        // slots in order.
        const long first = theirs.slotCount - static_cast<long>(theirs.methods.size());
        for (std::size_t i = 0; i < theirs.methods.size(); ++i) {
            SCOPED_TRACE(theirs.methods[i].name);
            // With five slots and two own methods, first is 5 - 2 = 3, so the methods must sit in
            // slots 3 and 4. This checks that the reference list itself is complete and in order
            // before our side is held against it.
            EXPECT_EQ(theirs.methods[i].slot, first + static_cast<long>(i));
            EXPECT_EQ(mine.methods[i].slot, theirs.methods[i].slot);
            EXPECT_EQ(mine.methods[i].signature, theirs.methods[i].signature);
        }
    }
}

TEST_F(AbiCheckTest, StructsHaveTheSameLayout)
{
    for (const auto& [name, theirs] : reference->structs) {
        SCOPED_TRACE(name);
        const auto& mine = ours->structs.at(name);
        EXPECT_EQ(mine.size, theirs.size);
        EXPECT_EQ(mine.align, theirs.align);
        // A differing field count ends the test here, as the loop reads both lists at the same
        // index.
        ASSERT_EQ(mine.fields.size(), theirs.fields.size());
        for (std::size_t i = 0; i < theirs.fields.size(); ++i) {
            SCOPED_TRACE(theirs.fields[i].name);
            EXPECT_EQ(mine.fields[i].offset, theirs.fields[i].offset);
            EXPECT_EQ(mine.fields[i].size, theirs.fields[i].size);
        }
    }
}

TEST_F(AbiCheckTest, ConstantsAndTextsMatch)
{
    for (const auto& [name, value] : reference->constants) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ours->constants.at(name), value);
    }
    for (const auto& [name, text] : reference->strings) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ours->strings.at(name), text);
    }
}

// The casts to int make the failure codes negative before they widen to long long: 0x80004002
// becomes -2147467262, where the unsigned value would widen to 2147500034 and never match a signed
// 32-bit code.
TEST_F(AbiCheckTest, WindowsResultCodesAreTheComValues)
{
    // The reference headers cannot give these on Linux (their COM mode off
    // Windows uses another set), so they are the HRESULTs themselves.
    const std::pair<const char*, long long> expected[] = {
        {"kNoInterface", static_cast<int>(0x80004002u)},   {"kResultOk", 0},
        {"kResultTrue", 0},                                 {"kResultFalse", 1},
        {"kInvalidArgument", static_cast<int>(0x80070057u)}, {"kNotImplemented", static_cast<int>(0x80004001u)},
        {"kInternalError", static_cast<int>(0x80004005u)},   {"kNotInitialized", static_cast<int>(0x8000FFFFu)},
        {"kOutOfMemory", static_cast<int>(0x8007000Eu)},
    };
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(oursCom->constants.at(name), value);
    }
}

} // namespace
