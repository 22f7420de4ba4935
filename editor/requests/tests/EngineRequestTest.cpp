/*
 * Tests a request packet that carries a code, a context pointer and a fixed row of typed slots.
 * The early tests write a slot through a setter, then read it back through the getters, which
 * answer only when the stored type matches and the index is in range. Later ones follow ownership:
 * text and blocks are copied with the packet, plain pointers are shared, and owned objects live
 * until the last packet holding them lets go. The final test is a table that sets a code and a few
 * slots, then compares five yes/no classifiers with the expected answers. A small in-memory tag
 * store supplies the tag data that some of those answers depend on.
 */
#include "EngineRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "TagRef.h"

namespace {

// A tag store answering property 5737 and the kind-3 test from tables.
class FakeTagStore : public TagStore {
public:
    // Keyed by tag id. An id without an entry makes the property lookup fail, which is different
    // from an entry holding 0.
    std::map<std::int32_t, std::int32_t> property5737;
    std::map<std::int32_t, bool> kind3Test;

    // Leaves out untouched when it returns false, whether the property id is a different one or
    // the tag has no entry.
    bool TagIntProperty(std::int32_t tagId, int propertyId, std::int32_t& out) const override
    {
        if (propertyId != TagRef::kChangePropertyId) return false;
        auto it = property5737.find(tagId);
        if (it == property5737.end()) return false;
        out = it->second;
        return true;
    }
    bool TestKind3Tag(std::int32_t tagId) const override
    {
        // An id missing from the table counts as failing the test. The lookup uses find because
        // operator[] would insert an entry and cannot be called in a const method.
        auto it = kind3Test.find(tagId);
        return it != kind3Test.end() && it->second;
    }
};

// Every getter on one slot; records which ones succeeded.
struct GetterHits {
    // The order matters: TryAllGetters and the expected value in the round-trip test both fill
    // this struct by position, so a reordered or inserted field has to be matched in both.
    bool integer, word, pointer, pair, string, wide, text, block40, block8;
};

// The values read are thrown away and only the success flags are kept. The index may lie outside
// the slots, which the refusal test uses to check the getters together.
GetterHits TryAllGetters(const EngineRequest& r, int index)
{
    std::int32_t i = 0;
    std::uint32_t w = 0;
    void* p = nullptr;
    IdPair pair;
    char s[8];
    char16_t ws[8];
    TextString t;
    void* b40 = nullptr;
    std::int32_t b1 = 0, b2 = 0;
    return GetterHits{r.GetInteger(index, i),    r.GetWord(index, w),      r.GetPointer(index, p),
                      r.GetPair(index, pair),    r.GetString(index, s, 8), r.GetWideString(index, ws, 8),
                      r.GetTextString(index, t), r.GetBlock40(index, b40), r.GetBlock8(index, b1, b2)};
}

TEST(EngineRequestTest, NewPacketHasCodeContextAndTwelveEmptySlots)
{
    // A made-up address. The test only compares it and does not dereference it.
    auto* context = reinterpret_cast<DocumentCommandTarget*>(0x1234);
    EngineRequest r(19, context);
    EXPECT_EQ(r.Code(), 19);
    EXPECT_EQ(r.Context(), context);
    for (int i = 0; i < EngineRequest::kSlotCount; ++i) {
        EXPECT_EQ(r.SlotType(i), kSlotEmpty) << i;
        EXPECT_EQ(r.SlotSize(i), 0) << i;
    }
    // Constructed from a context alone, the packet starts with code 0.
    EngineRequest empty(context);
    EXPECT_EQ(empty.Code(), 0);

    // The slot is filled before the code changes, so the checks below show that SetCode leaves
    // slot contents alone.
    r.SetInteger(4, 7);
    r.SetCode(23);
    std::int32_t v = 0;
    EXPECT_EQ(r.Code(), 23);
    EXPECT_TRUE(r.GetInteger(4, v));
    EXPECT_EQ(v, 7);
}

// Each type: set it, read it back, and check that only its own getter
// answers.
TEST(EngineRequestTest, EachSlotTypeReadsBackOnlyUnderItsOwnType)
{
    // The first character lies above 0xFF, so a copy that narrowed it to one byte would not
    // compare equal.
    static const char16_t wide[] = u"\u2212x";
    static const std::int32_t pairOfInts[2] = {-5, 9};
    std::uint8_t record[40];
    // The bytes run from 1 to 40, all different and none zero, so a short or shifted copy fails
    // the memcmp.
    for (int i = 0; i < 40; ++i) record[i] = static_cast<std::uint8_t>(i + 1);
    int object = 0;

    // One row per slot type. The size is not always a byte count: strings report their length in
    // characters, so the two-character wide text gives 2 although it takes 4 bytes. A pointer
    // reports 0, and both block types report 4 whatever they hold.
    struct Case {
        const char* name;
        std::function<bool(EngineRequest&)> set;
        std::int32_t type;
        std::int32_t size;
        std::function<void(const EngineRequest&)> check;
        // Points at the one flag in GetterHits that must be set for this row; the loop reads it as
        // hits.*c.getter.
        bool GetterHits::*getter;
    };
    const Case cases[] = {
        {"integer", [](EngineRequest& r) { return r.SetInteger(3, -42); }, kSlotInteger, 4,
         [](const EngineRequest& r) {
             std::int32_t v = 0;
             r.GetInteger(3, v);
             EXPECT_EQ(v, -42);
         },
         &GetterHits::integer},
        {"word", [](EngineRequest& r) { return r.SetWord(3, 0xFFFFFFF0u); }, kSlotWord, 4,
         [](const EngineRequest& r) {
             // The value has its top bit set, so it would not survive a range check meant for
             // signed integers.
             std::uint32_t v = 0;
             r.GetWord(3, v);
             EXPECT_EQ(v, 0xFFFFFFF0u);
         },
         &GetterHits::word},
        {"pointer", [&](EngineRequest& r) { return r.SetPointer(3, &object); }, kSlotPointer, 0,
         [&](const EngineRequest& r) {
             void* v = nullptr;
             r.GetPointer(3, v);
             EXPECT_EQ(v, &object);
         },
         &GetterHits::pointer},
        {"pair", [](EngineRequest& r) { return r.SetPair(3, IdPair(18, 1)); }, kSlotPair, 8,
         [](const EngineRequest& r) {
             IdPair v;
             r.GetPair(3, v);
             EXPECT_EQ(v, IdPair(18, 1));
         },
         &GetterHits::pair},
        {"string", [](EngineRequest& r) { return r.SetString(3, "abc", 3); }, kSlotString, 3,
         [](const EngineRequest& r) {
             // Filled with 'z' beforehand, so the zero after "abc" can only have come from
             // GetString.
             char v[8] = "zzzzzzz";
             r.GetString(3, v, 8);
             EXPECT_STREQ(v, "abc");
         },
         &GetterHits::string},
        {"wide string", [](EngineRequest& r) { return r.SetWideString(3, wide, 2); }, kSlotWideString, 2,
         [](const EngineRequest& r) {
             char16_t v[8] = {};
             r.GetWideString(3, v, 8);
             EXPECT_EQ(std::u16string(v), std::u16string(wide));
         },
         &GetterHits::wide},
        {"block40", [&](EngineRequest& r) { return r.SetBlock40(3, record); }, kSlotBlock40, 4,
         [&](const EngineRequest& r) {
             void* v = nullptr;
             r.GetBlock40(3, v);
             // ASSERT_NE returns from this lambda only, which is enough to keep memcmp from being
             // given a null pointer.
             ASSERT_NE(v, nullptr);
             EXPECT_NE(v, static_cast<void*>(record));  // the packet's own copy
             EXPECT_EQ(std::memcmp(v, record, 40), 0);
         },
         &GetterHits::block40},
        {"block8", [](EngineRequest& r) { return r.SetBlock8(3, pairOfInts); }, kSlotBlock8, 4,
         [](const EngineRequest& r) {
             std::int32_t a = 0, b = 0;
             r.GetBlock8(3, a, b);
             EXPECT_EQ(a, -5);
             EXPECT_EQ(b, 9);
         },
         &GetterHits::block8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new packet for each row keeps one type's leftovers from affecting the next.
        EngineRequest r(1, nullptr);
        // An earlier heap value in the slot must be freed by the setter.
        r.SetString(3, "previous", 8);
        ASSERT_TRUE(c.set(r));
        EXPECT_EQ(r.SlotType(3), c.type);
        EXPECT_EQ(r.SlotSize(3), c.size);
        c.check(r);
        GetterHits hits = TryAllGetters(r, 3);
        // The text getter shares the string type.
        const bool stringType = c.type == kSlotString;
        // Filled in the field order of GetterHits. For the string row both string and text are
        // true and the other seven are false; for any other row exactly one flag is true.
        const GetterHits expected{c.type == kSlotInteger,    c.type == kSlotWord, c.type == kSlotPointer, c.type == kSlotPair,  stringType,
                                  c.type == kSlotWideString, stringType,          c.type == kSlotBlock40, c.type == kSlotBlock8};
        EXPECT_EQ(hits.integer, expected.integer);
        EXPECT_EQ(hits.word, expected.word);
        EXPECT_EQ(hits.pointer, expected.pointer);
        EXPECT_EQ(hits.pair, expected.pair);
        EXPECT_EQ(hits.string, expected.string);
        EXPECT_EQ(hits.wide, expected.wide);
        EXPECT_EQ(hits.text, expected.text);
        EXPECT_EQ(hits.block40, expected.block40);
        EXPECT_EQ(hits.block8, expected.block8);
        EXPECT_TRUE(hits.*c.getter);
        r.ClearSlot(3);
        EXPECT_EQ(r.SlotType(3), kSlotEmpty);
    }
}

TEST(EngineRequestTest, WrongTypeGetterLeavesOutputUntouched)
{
    EngineRequest r(1, nullptr);
    r.SetString(3, "text", 4);
    ASSERT_TRUE(r.SetInteger(3, 5));  // frees the string
    EXPECT_EQ(r.SlotType(3), kSlotInteger);
    // There is no terminator here on purpose: the buffer is compared as four raw bytes, so a
    // single written byte would show.
    char buffer[4] = {'q', 'q', 'q', 'q'};
    EXPECT_FALSE(r.GetString(3, buffer, 4));
    EXPECT_EQ(std::memcmp(buffer, "qqqq", 4), 0);
    IdPair pair(7, 8);
    EXPECT_FALSE(r.GetPair(3, pair));
    EXPECT_EQ(pair, IdPair(7, 8));
}

TEST(EngineRequestTest, GetStringTerminatesOnlyWhenThereIsRoom)
{
    // GetString copies as many bytes as fit and adds a zero only if space is left. With ten
    // characters stored, a size of 10 gives all ten and no terminator, while a size of 11 puts the
    // zero at index 10. A caller that passes the exact length must not treat the result as a C
    // string.
    EngineRequest r(1, nullptr);
    r.SetString(0, "0123456789", 10);
    char buffer[12];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(r.GetString(0, buffer, 10));
    EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0);
    EXPECT_EQ(buffer[10], 'x');  // nothing written past the 10 bytes

    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(r.GetString(0, buffer, 11));
    EXPECT_STREQ(buffer, "0123456789");

    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(r.GetString(0, buffer, 4));
    // Five bytes are compared: the four copied ones and the 'x' after them, which shows that a
    // truncated read is not terminated either.
    EXPECT_EQ(std::memcmp(buffer, "0123x", 5), 0);
}

TEST(EngineRequestTest, GetWideStringAlwaysTerminatesWithinSize)
{
    // Unlike GetString, the wide getter counts the terminator within the given size and copies at
    // most size - 1 characters. Size 1 yields just the terminator, and size 4 yields "abc" with
    // the zero at index 3.
    EngineRequest r(1, nullptr);
    r.SetWideString(0, u"abcdef", 6);
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    ASSERT_TRUE(r.GetWideString(0, buffer, 1));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], u'x');

    std::fill(std::begin(buffer), std::end(buffer), u'x');
    ASSERT_TRUE(r.GetWideString(0, buffer, 4));
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(buffer[4], u'x');

    // No room even for the terminator: refused, nothing written.
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    EXPECT_FALSE(r.GetWideString(0, buffer, 0));
    EXPECT_EQ(buffer[0], u'x');
}

TEST(EngineRequestTest, StringsKeepEmbeddedZerosButTextStringStopsAtTheFirst)
{
    EngineRequest r(1, nullptr);
    // The length passed in decides what is stored, not the first zero, so all five bytes are kept.
    ASSERT_TRUE(r.SetString(1, "ab\0cd", 5));
    EXPECT_EQ(r.SlotSize(1), 5);
    char raw[6];
    ASSERT_TRUE(r.GetString(1, raw, 6));
    // The sixth byte is the terminator GetString adds, because the buffer has one byte more than
    // the stored length.
    EXPECT_EQ(std::memcmp(raw, "ab\0cd\0", 6), 0);
    TextString text("old");
    ASSERT_TRUE(r.GetTextString(1, text));
    EXPECT_EQ(text, "ab");

    // The text is stored by its length without a terminator, hence the size of 5 checked below.
    ASSERT_TRUE(r.SetTextString(2, TextString("hello")));
    ASSERT_TRUE(r.GetTextString(2, text));
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(r.SlotSize(2), 5);
}

TEST(EngineRequestTest, NullBlocksReadAsNullAndZeros)
{
    // A null block still gives the slot its type, and its getter succeeds. A caller therefore
    // tells a null block from an absent one by the return value, not by the output.
    EngineRequest r(1, nullptr);
    ASSERT_TRUE(r.SetBlock8(2, nullptr));
    // Nonzero starting values, so the zeros below must have been written by the getter.
    std::int32_t a = 3, b = 4;
    ASSERT_TRUE(r.GetBlock8(2, a, b));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(r.SlotSize(2), 4);

    ASSERT_TRUE(r.SetBlock40(5, nullptr));
    // Any non-null address will do; the getter has to replace it with null.
    void* block = &a;
    ASSERT_TRUE(r.GetBlock40(5, block));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(r.SlotType(5), kSlotBlock40);
}

TEST(EngineRequestTest, IndexesOutsideTheSlotsAndBadValuesAreRefused)
{
    EngineRequest r(1, nullptr);
    const std::int32_t two[2] = {1, 2};
    // One below the first slot, one past the last (valid indexes are 0 to 11), and one far
    // outside.
    for (int index : {-1, 12, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(r.SetInteger(index, 1));
        EXPECT_FALSE(r.SetWord(index, 1));
        EXPECT_FALSE(r.SetPointer(index, &r));
        EXPECT_FALSE(r.SetPair(index, IdPair(1, 2)));
        EXPECT_FALSE(r.SetString(index, "a", 1));
        EXPECT_FALSE(r.SetTextString(index, TextString("a")));
        EXPECT_FALSE(r.SetWideString(index, u"a", 1));
        EXPECT_FALSE(r.SetBlock40(index, nullptr));
        EXPECT_FALSE(r.SetBlock8(index, two));
        GetterHits hits = TryAllGetters(r, index);
        EXPECT_FALSE(hits.integer || hits.word || hits.pointer || hits.pair || hits.string || hits.wide || hits.text || hits.block40 ||
                     hits.block8);
        // Queries with a bad index answer 0 for both type and size instead of failing.
        EXPECT_EQ(r.SlotType(index), 0);
        EXPECT_EQ(r.SlotSize(index), 0);
        // Has no result to check; the test only needs the call to return normally for a bad index.
        r.ClearSlot(index);
    }
    // A negative length or missing data for a non-empty text leaves the slot
    // as it was.
    r.SetInteger(0, 9);
    // These calls must be refused before the old value is released, since slot 0 is expected to
    // remain an integer afterwards.
    EXPECT_FALSE(r.SetString(0, "abc", -1));
    EXPECT_FALSE(r.SetString(0, nullptr, 3));
    EXPECT_FALSE(r.SetWideString(0, nullptr, 2));
    EXPECT_EQ(r.SlotType(0), kSlotInteger);
    // An empty text without data is fine.
    EXPECT_TRUE(r.SetString(1, nullptr, 0));
    // Starts non-empty, so an empty result shows that the getter assigned the text and did not
    // merely return true.
    TextString text("x");
    EXPECT_TRUE(r.GetTextString(1, text));
    EXPECT_TRUE(text.IsEmpty());
    for (int i = 0; i < EngineRequest::kSlotCount; ++i) EXPECT_LE(r.SlotType(i), kSlotBlock8);
}

TEST(EngineRequestTest, CopyOwnsItsHeapValuesAndSharesPointers)
{
    auto* context = reinterpret_cast<DocumentCommandTarget*>(0x40);
    int object = 0;
    std::uint8_t record[40] = {1, 2, 3};
    // Held by a unique_ptr so that the original can be destroyed halfway through while the copy
    // stays in use.
    auto original = std::make_unique<EngineRequest>(45, context);
    original->SetBlock40(0, record);
    original->SetPointer(1, &object);
    original->SetString(2, "abc", 3);
    original->SetWideString(3, u"xy", 2);
    const std::int32_t two[2] = {6, 7};
    original->SetBlock8(4, two);
    original->SetBlock40(5, nullptr);

    EngineRequest copy(*original);
    EXPECT_EQ(copy.Code(), 45);
    EXPECT_EQ(copy.Context(), context);
    void* mine = nullptr;
    void* theirs = nullptr;
    ASSERT_TRUE(copy.GetBlock40(0, mine));
    ASSERT_TRUE(original->GetBlock40(0, theirs));
    EXPECT_NE(mine, theirs);
    // Writing 99 through the copy's block and still finding 1 in the original's proves that the
    // two blocks do not share memory.
    static_cast<std::uint8_t*>(mine)[0] = 99;
    EXPECT_EQ(static_cast<std::uint8_t*>(theirs)[0], 1);
    void* p = nullptr;
    ASSERT_TRUE(copy.GetPointer(1, p));
    EXPECT_EQ(p, &object);
    void* nullBlock = &object;
    ASSERT_TRUE(copy.GetBlock40(5, nullBlock));
    EXPECT_EQ(nullBlock, nullptr);

    // The copy outlives the original.
    original.reset();
    // From here on, the reads would touch released memory if the copy had taken over the
    // original's string, wide string or eight-byte block pointers instead of duplicating the data.
    TextString text;
    ASSERT_TRUE(copy.GetTextString(2, text));
    EXPECT_EQ(text, "abc");
    char16_t wide[4];
    ASSERT_TRUE(copy.GetWideString(3, wide, 4));
    EXPECT_EQ(std::u16string(wide), u"xy");
    std::int32_t a = 0, b = 0;
    ASSERT_TRUE(copy.GetBlock8(4, a, b));
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 7);
}

// What an owning pointer slot holds goes exactly once: when the slot is
// overwritten or cleared, or with the last copy of the packet holding it.
TEST(EngineRequestTest, AnOwnedPointerGoesWithTheLastPacketHoldingIt)
{
    int freed = 0;
    // Each destruction adds one to a counter that outlives the object, so a leak shows as a count
    // too low and a double release as one too high.
    struct Counted {
        explicit Counted(int* count) : freed(count) {}
        ~Counted() { ++*freed; }
        int* freed;
    };
    auto fresh = [&] { return std::make_unique<Counted>(&freed); };
    {
        EngineRequest r(45, nullptr);
        auto object = fresh();
        Counted* raw = object.get();
        ASSERT_TRUE(r.SetOwnedPointer(1, std::move(object)));
        void* p = nullptr;
        ASSERT_TRUE(r.GetPointer(1, p));
        // An owned object is read through the ordinary pointer getter and has the same slot type
        // as a lent one; only the release differs.
        EXPECT_EQ(p, raw);
        EXPECT_EQ(r.SlotType(1), kSlotPointer);
        r.SetInteger(1, 5);  // overwritten
        EXPECT_EQ(freed, 1);
        r.SetOwnedPointer(2, fresh());
        r.ClearSlot(2);
        EXPECT_EQ(freed, 2);
        r.SetOwnedPointer(3, fresh());
        // An empty object and a lent pointer own nothing.
        EXPECT_TRUE(r.SetOwnedPointer(4, std::unique_ptr<Counted>()));
        // Lives on the stack, so a packet that tried to free it would be deleting memory that
        // never came from new.
        Counted lent(&freed);
        r.SetPointer(5, &lent);
        // Slot 3's object now gets three holders: r, this copy and the assigned packet. The first
        // two let go below, and the count must stay at 2.
        auto copy = std::make_unique<EngineRequest>(r);
        EngineRequest assigned(1, nullptr);
        assigned = r;
        r.ClearAll();
        copy.reset();
        EXPECT_EQ(freed, 2);  // the assigned copy still holds it
        ASSERT_TRUE(assigned.GetPointer(3, p));
        // Reads a member of the object to show that it is still alive, not just that the address
        // was kept.
        EXPECT_EQ(static_cast<Counted*>(p)->freed, &freed);
    }
    // Locals are destroyed in reverse order: assigned goes first and releases slot 3's object,
    // raising the count to 3, and then lent raises it to 4. The null object in slot 4 adds
    // nothing.
    EXPECT_EQ(freed, 4);  // slot 3's object, then the lent one as it goes out of scope

    // A deleter of the caller's choice; none is called for a null object.
    static int arrays = 0;
    {
        EngineRequest r(45, nullptr);
        // The array needs delete[], and the slot sees only a void pointer, so the deleter has to
        // restore the type itself.
        r.SetOwnedPointer(0, new int[4](), [](void* p) {
            delete[] static_cast<int*>(p);
            ++arrays;
        });
        r.SetOwnedPointer(1, nullptr, [](void*) { ++arrays; });
    }
    EXPECT_EQ(arrays, 1);
}

TEST(EngineRequestTest, AssignmentCopiesSlotsButKeepsItsContext)
{
    // Assignment takes the code and the slots from the source but leaves the target's context in
    // place, whereas copy construction takes the context too. Slot 0 starts with a narrow string
    // and slot 1 with an integer, which covers both replacing a value and emptying a slot the
    // source does not use.
    auto* contextA = reinterpret_cast<DocumentCommandTarget*>(0x10);
    auto* contextB = reinterpret_cast<DocumentCommandTarget*>(0x20);
    EngineRequest a(10, contextA);
    a.SetString(0, "from a", 6);
    a.SetInteger(1, 1);
    EngineRequest b(20, contextB);
    b.SetWideString(0, u"b", 1);
    b.SetInteger(7, 77);

    a = b;
    EXPECT_EQ(a.Code(), 20);
    EXPECT_EQ(a.Context(), contextA);
    EXPECT_EQ(a.SlotType(0), kSlotWideString);
    EXPECT_EQ(a.SlotType(1), kSlotEmpty);  // cleared, not kept
    std::int32_t v = 0;
    ASSERT_TRUE(a.GetInteger(7, v));
    EXPECT_EQ(v, 77);

    // An assignment that emptied its own slots before copying would lose the wide string here, as
    // source and target are the same packet.
    const EngineRequest& same = a;
    a = same;  // self-assignment changes nothing
    EXPECT_EQ(a.Code(), 20);
    char16_t wide[4];
    ASSERT_TRUE(a.GetWideString(0, wide, 4));
    EXPECT_EQ(std::u16string(wide), u"b");
}

// ---- Classifiers -----------------------------------------------------------------

struct ClassifierCase {
    const char* name;
    std::int32_t code;
    // Runs on a fresh packet that already has its code, and fills the slots the classifiers look
    // at.
    std::function<void(EngineRequest&)> setup;
    // Expected results, in the order in which the loop at the end of the test checks them.
    bool changes;
    bool collects;
    bool defers;
    bool batch;
    bool compute;
};

TEST(EngineRequestTest, ClassifiersFollowCodeAndArguments)
{
    // Static storage lets the lambdas below use the store and the find records without capturing
    // them.
    static FakeTagStore store;
    // The values are bit masks, with bits counted from zero: tag 1 has none set, tag 2 has bit 1
    // (value 2) and tag 3 has bit 2 (value 4). For code 19 only bit 1 makes the request a change.
    // Tags 5 and 6 have no entry, so their property lookup fails.
    store.property5737 = {{1, 0}, {2, 2}, {3, 4}};
    store.kind3Test = {{5, true}, {6, false}};
    // For code 23 the record's mode decides: mode 3 counts as changing the document, while mode 1
    // gives the same answers as having no record at all.
    static FindRecord replaceAll;
    replaceAll.mode = 3;
    static FindRecord findOnly;
    findOnly.mode = 1;
    // The reference is a local that is gone once the setup returns, which works because SetBlock40
    // stores its own copy. It reads 40 bytes from the address, so TagRef must not be smaller than
    // that.
    auto tag = [](std::int32_t id, std::int32_t kind) {
        return [id, kind](EngineRequest& r) {
            TagRef ref = TagRef::Make(&store, id, kind);
            r.SetBlock40(2, &ref);
        };
    };
    // Captures by value because the returned setup runs later, when this lambda's parameters no
    // longer exist.
    auto integer = [](int index, std::int32_t value) { return [index, value](EngineRequest& r) { r.SetInteger(index, value); }; };
    auto none = [](EngineRequest&) {};

    // Arguments count only under the expected type: for code 16 an integer 0 in slot 0 turns off
    // the change flag, but the same 0 stored as a word does not. For code 19 a missing or null
    // block counts as a change, and a passing store test matters for kind 3 but not for kind 2.
    // For code 40, 0x201 differs from 0x1 by the bit 0x200, which turns alert collection on and
    // batch running off. In this table, a row that may run during a batch never changes the
    // document or collects alerts; the reverse does not hold, as 104, 124 and 152 show.
    const ClassifierCase cases[] = {
        {"plain edit", 6, none, true, true, true, false, false},
        {"16 without mode", 16, none, true, true, true, false, false},
        {"16 mode 0", 16, integer(0, 0), false, true, true, false, false},
        {"16 mode 1", 16, integer(0, 1), true, true, true, false, false},
        {"16 mode given as word", 16, [](EngineRequest& r) { r.SetWord(0, 0); }, true, true, true, false, false},
        {"19 no block", 19, none, true, false, true, false, false},
        {"19 null block", 19, [](EngineRequest& r) { r.SetBlock40(2, nullptr); }, true, false, true, false, false},
        {"19 tag without change bits", 19, tag(1, 1), false, false, true, true, false},
        {"19 tag with bit 1", 19, tag(2, 1), true, false, true, false, false},
        {"19 tag with only bit 2", 19, tag(3, 1), false, false, true, true, false},
        {"19 kind 3 passing", 19, tag(5, 3), false, true, true, false, false},
        {"19 kind 3 failing", 19, tag(6, 3), false, false, true, true, false},
        {"19 kind 2 passing store", 19, tag(5, 2), false, false, true, true, false},
        {"23 no record", 23, none, false, true, true, false, false},
        {"23 find", 23, [](EngineRequest& r) { r.SetPointer(2, &findOnly); }, false, true, true, false, false},
        {"23 replace all", 23, [](EngineRequest& r) { r.SetPointer(2, &replaceAll); }, true, true, true, false, false},
        {"24 node action", 24, none, true, false, true, false, false},
        {"30 math mode", 30, none, true, false, true, false, false},
        {"31 move", 31, none, false, false, true, true, false},
        {"40 plain mouse", 40, integer(3, 0x1), false, false, true, true, false},
        {"40 mouse 0x200", 40, integer(3, 0x201), false, true, true, false, false},
        {"46 paint", 46, none, false, true, false, false, false},
        {"49", 49, none, false, false, false, true, false},
        {"58", 58, none, false, false, false, true, false},
        {"104", 104, none, false, false, true, false, false},
        {"124", 124, none, false, false, false, false, false},
        {"125", 125, none, false, false, true, true, false},
        {"126 compute", 126, none, true, true, true, false, true},
        {"130 compute", 130, none, true, true, true, false, true},
        {"133 compute", 133, none, true, false, true, false, true},
        {"142 compute", 142, none, true, false, true, false, true},
        {"143 compute", 143, none, false, false, true, true, true},
        {"152 engine event", 152, none, false, false, true, false, true},
        {"153", 153, none, false, true, true, false, true},
        {"167", 167, none, false, false, true, true, true},
        {"168", 168, none, false, false, true, true, false},
    };
    for (const ClassifierCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The context is null, so the expected answers must follow from the code and the slots
        // alone.
        EngineRequest r(c.code, nullptr);
        c.setup(r);
        EXPECT_EQ(r.ChangesDocument(), c.changes);
        EXPECT_EQ(r.CollectsAlerts(), c.collects);
        EXPECT_EQ(r.DefersWhileHeld(), c.defers);
        EXPECT_EQ(r.RunsDuringBatch(), c.batch);
        EXPECT_EQ(r.IsComputeRequest(), c.compute);
    }
}

}  // namespace
