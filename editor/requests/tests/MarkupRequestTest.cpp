/*
 * Checks how a character code or a TeX name becomes one insert request for the document. A fake
 * model, installed in the global Services().markup, supplies the name table, the character table
 * and the space objects. InsertTexName routes its request to the installed application, whose
 * callback copies the slots into a Shape while the request is still alive; CharRequest only fills
 * a request, which the test reads directly. Each expected Shape starts from Insert and gets just
 * the slots its kind of request carries.
 */
#include "MarkupText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EngineRequest.h"
#include "tests/AppTestDoubles.h"

// The test's stand-in for the document model's space object.
class SpaceSpec {
public:
    explicit SpaceSpec(int kind) : kind(kind) {}
    int kind;
};

namespace {

// A character-name table, the operator numbers and the space objects of the
// model, counting the space objects that are alive.
class FakeModel : public MarkupServices {
public:
    // Maps a name to its character code and font number. It is separate from the table by code
    // below, and the two may differ: textbullet has font 1 by name, while its character 0x2022 has
    // font 15.
    std::map<std::string, std::pair<std::uint16_t, int>> names;
    std::map<std::uint16_t, int> fonts;
    bool makesSpaces = true;
    // Mutable because the service methods that make and destroy space objects are const.
    mutable int spacesAlive = 0;

    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        // The name comes with a length, so the key is built from just that many characters and no
        // terminator is relied on.
        auto it = names.find(std::string(name, length));
        font = it == names.end() ? 0 : it->second.second;
        return it == names.end() ? 0 : it->second.first;
    }
    bool CharToEntry(std::uint16_t code, TextString*, int& font) const override
    {
        auto it = fonts.find(code);
        font = it == fonts.end() ? 0 : it->second;
        return it != fonts.end();
    }
    // Code 63025, the entry for sum, gives 63025 - 63000 + 100 = 125, which the expected operator
    // request holds.
    std::int32_t OperatorNumber(std::uint16_t code) const override { return code - 63000 + 100; }
    SpaceSpec* MakeSpaceSpec(int kind) const override
    {
        // Returning null lets a test play a model that cannot supply a space object.
        if (!makesSpaces) return nullptr;
        ++spacesAlive;
        return new SpaceSpec(kind);
    }
    void DestroySpaceSpec(SpaceSpec* spec) const override
    {
        // Null is accepted and leaves the count alone, so the count matches the objects really
        // alive.
        if (spec) --spacesAlive;
        delete spec;
    }
};

class FakeTarget : public DocumentCommandTarget {
public:
    bool IsDocumentBusy() override { return false; }
    std::int32_t DocumentKind() override { return 0; }
};

// What a request held, slot by slot (-1 or empty where a slot is absent).
struct Shape {
    // The -1 defaults keep an absent slot apart from one that holds 0, such as the kind of the
    // blank between words.
    std::int32_t code = -1;
    IdPair pair{-1, -1};
    std::int32_t int1 = -1, int2 = -1, int3 = -1;
    std::u16string wide1;
    std::string text1;
    int spaceKind = -1;  // of the space object in pointer slot 2

    bool operator==(const Shape&) const = default;
};

// GoogleTest finds this function by the argument's type and uses it to print a Shape when a
// comparison fails.
void PrintTo(const Shape& s, std::ostream* os)
{
    *os << "code " << s.code << " pair (" << s.pair.First() << "," << s.pair.Second() << ") ints " << s.int1 << "," << s.int2 << ","
        << s.int3 << " wide1 size " << s.wide1.size() << " text1 '" << s.text1 << "' space " << s.spaceKind;
}

Shape ShapeOf(const EngineRequest& r)
{
    Shape s;
    s.code = r.Code();
    r.GetPair(0, s.pair);
    // The results of the number reads are not checked: a slot counts as absent when the read
    // leaves the -1 in place.
    r.GetInteger(1, s.int1);
    r.GetInteger(2, s.int2);
    r.GetInteger(3, s.int3);
    char16_t wide[8] = {};
    if (r.GetWideString(1, wide, 8)) s.wide1 = wide;
    TextString text;
    if (r.GetTextString(1, text)) s.text1 = text.str();
    void* p = nullptr;
    // The kind is copied out of the object, since the object is gone by the time the shapes are
    // compared.
    if (r.GetPointer(2, p) && p) s.spaceKind = static_cast<SpaceSpec*>(p)->kind;
    return s;
}

// An expected shape with the code and pair set and the other slots absent. Code 11 suits all the
// cases but the accent, which passes 14.
Shape Insert(std::pair<std::int32_t, std::int32_t> pair, std::int32_t code = 11)
{
    Shape s;
    s.code = code;
    s.pair = IdPair(pair.first, pair.second);
    return s;
}

class MarkupRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.names = {{"sin", {63195, 2}},           {"acute", {0x0301, 10}}, {"sum", {63025, 3}},   {"hat", {63080, 3}},
                       {"widehat", {63086, 3}},       {"vec", {63092, 3}},     {"frac", {63000, 3}},  {"quad", {63095, 15}},
                       {"negthinspace", {63117, 15}}, {"oddity", {63050, 3}},  {"alpha", {0x3B1, 3}}, {"enspace", {0x2002, 15}},
                       {"textbullet", {0x2022, 1}}};
        model.fonts = {{0x0301, 10}, {0x3B1, 3}, {0x2002, 15}, {0x2022, 15}};
        // The global points into this fixture, so TearDown must clear it before the model is
        // destroyed.
        Services().markup = &model;
        app.onRequest = [this](int mode, EngineRequest& r) {
            modes.push_back(mode);
            contexts.push_back(r.Context());
            seen.push_back(ShapeOf(r));
            // Taken inside the callback, this is the count while the request is being handled; the
            // test reads the model's own count after the call returns.
            spacesAliveWhileRunning = model.spacesAlive;
        };
    }
    void TearDown() override { Services().markup = nullptr; }

    FakeModel model;
    BareApp app;
    AppInstalled installed{&app};
    FakeTarget target;
    std::vector<int> modes;
    std::vector<DocumentCommandTarget*> contexts;
    std::vector<Shape> seen;
    int spacesAliveWhileRunning = 0;
};

TEST_F(MarkupRequestTest, CharRequestByTheCharactersTableEntry)
{
    struct Case {
        char16_t code;
        std::uint32_t flags;
        Shape expected;
    };
    Shape space = Insert({10, 1});
    space.int1 = 15;
    // Font 15 alone does not make a space: 0x2002 has a space kind and gives the pair (10, 1),
    // while 0x2022 has none and goes in as a character with its font in slot 3.
    Shape bullet = Insert({8, 1});  // a space-font character without a space kind
    bullet.wide1 = u"\u2022";
    bullet.int2 = 1;
    bullet.int3 = 15;
    Shape alpha = Insert({8, 1});
    alpha.wide1 = u"\u03B1";
    alpha.int2 = 1;
    alpha.int3 = 3;
    Shape plain = Insert({'a', 0});
    // A character without a table entry becomes the first half of the pair, and only the low byte
    // of the flags is kept: 0x1234 gives 0x34.
    plain.int1 = 0x34;
    Shape blank = Insert({10, 1});  // the space between words
    blank.int1 = 0;
    const Case cases[] = {{0x2002, 0, space}, {0x2022, 0, bullet}, {0x3B1, 7, alpha}, {u'a', 0x1234, plain}, {u' ', 0, blank}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EngineRequest request(&target);
        EXPECT_TRUE(CharRequest(request, c.code, c.flags));
        // The request is read straight after it is built, without being routed to the application.
        EXPECT_EQ(ShapeOf(request), c.expected);
    }
}

TEST_F(MarkupRequestTest, InsertTexNameBuildsAndRoutesOneRequestAtOnce)
{
    struct Case {
        const char* name;
        Shape expected;
    };
    Shape function = Insert({7, 1});
    function.text1 = "sin";
    // Font 2 marks a function name, and the request carries both the name and its code.
    function.int2 = 63195;
    Shape accent = Insert({0, 0}, 14);
    accent.wide1 = u"\u0301";
    accent.int2 = 2;
    Shape op = Insert({6, 1});
    op.int1 = 125;
    Shape hat = Insert({9, 1});
    hat.int1 = 63080;
    hat.int2 = 1;
    Shape widehat = Insert({9, 1});
    widehat.int1 = 63086;
    // This 0 is what separates widehat from hat and vec, which have 1 in the same slot.
    widehat.int2 = 0;
    Shape vec = Insert({9, 1});
    vec.int1 = 63092;
    vec.int2 = 1;
    Shape quad = Insert({10, 1});
    quad.int1 = 3;
    // A space such as quad carries its kind both as a number and in a space object, while enspace
    // below has the number only.
    quad.spaceKind = 3;
    Shape negthin = Insert({10, 1});
    negthin.int1 = 41;
    negthin.spaceKind = 41;
    // The result is the same shape as CharRequest gives for this character.
    Shape alpha = Insert({8, 1});  // typed as a character
    alpha.wide1 = u"\u03B1";
    alpha.int2 = 1;
    alpha.int3 = 3;
    Shape enspace = Insert({10, 1});
    enspace.int1 = 15;
    const Case cases[] = {{"sin", function},
                          {"acute", accent},
                          {"sum", op},
                          {"hat", hat},
                          {"widehat", widehat},
                          {"vec", vec},
                          {"frac", Insert({3, 1})},
                          {"quad", quad},
                          {"negthinspace", negthin},
                          {"alpha", alpha},
                          {"enspace", enspace}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback only appends, so the records are emptied before each case. The size is then
        // asserted before element 0 is read.
        seen.clear();
        modes.clear();
        contexts.clear();
        EXPECT_TRUE(InsertTexName(c.name, &target));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], c.expected);
        EXPECT_EQ(modes[0], CLumenwriteDoc::kImmediate);
        EXPECT_EQ(contexts[0], &target);
    }
}

TEST_F(MarkupRequestTest, TheSpaceObjectLivesWhileTheRequestRunsAndGoesAfter)
{
    EXPECT_TRUE(InsertTexName("quad", &target));
    // The object exists while the request is handled and is destroyed before InsertTexName
    // returns, so a handler must not keep the pointer.
    EXPECT_EQ(spacesAliveWhileRunning, 1);
    EXPECT_EQ(model.spacesAlive, 0);
}

TEST_F(MarkupRequestTest, NamesThatInsertNothingAreRefusedWithoutARequest)
{
    model.makesSpaces = false;
    // Each name fails for its own reason: nosuch is not in the table, oddity and textbullet have
    // entries that lead to no insertion, and quad needs a space object that the model now refuses
    // to make.
    for (const char* name : {"nosuch", "oddity", "textbullet", "quad"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(InsertTexName(name, &target));
    }
    EXPECT_FALSE(InsertTexName(nullptr, &target));
    // One check after all the calls shows that no refused name reached the application.
    EXPECT_TRUE(seen.empty());
}

}  // namespace
