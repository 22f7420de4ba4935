// The node family's shared behaviour: lists and their edits, chains of
// cells, and the comparisons every walk relies on.
#include <gtest/gtest.h>

#include "EngineManager.h"
#include "MathTranslator.h"
#include "expr/EngineNodes.h"

using namespace engine_expr;

namespace {

// Returned as the base pointer so that it can go straight into a list or a chain; tests that need
// the character cast it back.
std::unique_ptr<EngineExprNode> Ch(char16_t c) { return std::make_unique<EngineCharNode>(c); }
std::unique_ptr<EngineExprNode> Num(const char* t) { return std::make_unique<EngineNumberNode>(t); }

// The list's characters and numbers as one text.
std::string Spell(const EngineExprList& list)
{
    // Only for lists of characters and numbers: a node that is not a character is cast to a number
    // node without a check. Characters are narrowed to char, so the text is faithful for ASCII
    // only.
    std::string s;
    // Children are numbered from 1, so the loop includes ChildCount itself.
    for (unsigned i = 1; i <= list.ChildCount(); ++i) {
        const EngineExprNode* n = list.ChildAt(i);
        s += n->Kind() == kChar ? std::string(1, static_cast<char>(static_cast<const EngineCharNode*>(n)->GetChar()))
                                : static_cast<const EngineNumberNode*>(n)->Text();
    }
    return s;
}

// Each letter becomes its own character node, digits and signs included: "x+y" gives three
// children, and an empty string gives an empty list.
EngineExprList Make(const char* letters)
{
    EngineExprList list(kTopLevel);
    for (const char* p = letters; *p; ++p) list.Append(Ch(static_cast<char16_t>(*p)));
    return list;
}

TEST(ExprList, InsertAndRemoveFollowTheIndexRules)
{
    struct Case {
        const char* start;
        unsigned index;
        const char* after;
    };
    // Index 1 inserts in front and an index past the end appends. Index 0 leaves a list with
    // children as it was, but an empty list takes the node at whatever index is given here, 0 and
    // 5 alike.
    const Case inserts[] = {
        {"", 5, "z"}, {"", 0, "z"}, {"ab", 5, "abz"}, {"ab", 3, "abz"}, {"ab", 1, "zab"}, {"ab", 2, "azb"}, {"ab", 0, "ab"},
    };
    for (const Case& c : inserts) {
        SCOPED_TRACE(std::string(c.start) + " @" + std::to_string(c.index));
        EngineExprList list = Make(c.start);
        list.InsertAt(c.index, Ch(u'z'));
        EXPECT_EQ(Spell(list), c.after);
    }
    // Removal is stricter than insertion: 0 and 4 are both out of range for three children and
    // change nothing, while an insertion past the end would append.
    const Case removals[] = {{"abc", 0, "abc"}, {"abc", 4, "abc"}, {"abc", 2, "ac"}, {"a", 1, ""}};
    for (const Case& c : removals) {
        SCOPED_TRACE(std::string(c.start) + " -" + std::to_string(c.index));
        EngineExprList list = Make(c.start);
        // The expected return value is derived from the row: RemoveAt must answer true just when
        // the text changes. Making one side a std::string compares the letters and not the
        // pointers.
        EXPECT_EQ(list.RemoveAt(c.index), std::string(c.after) != c.start);
        EXPECT_EQ(Spell(list), c.after);
    }
    // Detaching the only child leaves an empty list and a live node.
    EngineExprList one = Make("q");
    // TakeAt passes ownership to the caller, so the node outlives its place in the list.
    std::unique_ptr<EngineExprNode> kept = one.TakeAt(1);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(one.IsEmpty());
    EXPECT_EQ(static_cast<EngineCharNode&>(*kept).GetChar(), u'q');
    EXPECT_EQ(one.ChildAt(0), nullptr);
    EngineExprList two = Make("ab");
    EXPECT_EQ(two.ChildAt(0), nullptr);
    EXPECT_EQ(two.ChildAt(3), nullptr);
}

TEST(ExprList, AnswersAboutItsChildren)
{
    EngineExprList numbers(kTopLevel);
    numbers.Append(Num("1"));
    numbers.Append(Num("2"));
    // Two numbers side by side are not a number, though the list starts with one; IsNumber holds
    // for the single 7 below.
    EXPECT_FALSE(numbers.IsNumber());
    EXPECT_TRUE(numbers.StartsWithNumber());
    EngineExprList single(kTopLevel);
    single.Append(Num("7"));
    EXPECT_TRUE(single.IsNumber());
    EXPECT_FALSE(EngineExprList(kTopLevel).StartsWithNumber());

    struct Case {
        const char* letters;
        bool singleTerm;
        bool comma;
    };
    // A plus sign, a comma, an equals sign or a colon ends a single term, while a product stays
    // one. The comma has its own answer as well, so "x,y" is the only row with the second flag
    // set.
    const Case cases[] = {{"xy", true, false},   {"x+y", false, false}, {"x,y", false, true},
                          {"x=y", false, false}, {"x*y", true, false},  {"x:y", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        EngineExprList list = Make(c.letters);
        EXPECT_EQ(list.IsSingleTerm(), c.singleTerm);
        EXPECT_EQ(list.ContainsComma(), c.comma);
    }
    EngineExprList ring = Make("f");
    // The ring operator is an ordinary character node, so the list contains a composition and
    // still has no function node until one is appended.
    ring.Append(Ch(u'\u2218'));
    EXPECT_TRUE(ring.ContainsComposition());
    EXPECT_TRUE(ring.HasNoFunctionNode());
    ring.Append(std::make_unique<EngineFunctionNode>(8004, ""));
    EXPECT_FALSE(ring.HasNoFunctionNode());
    EXPECT_EQ(ring.SizeEstimate(), 8);  // two characters; a function without a name estimates 6
}

TEST(ExprList, EqualityRunsOverTheNodeAskedAndNeverAcrossKinds)
{
    EngineExprList shorter = Make("ab");
    EngineExprList longer = Make("abc");
    // The walk covers the children of the list that is asked. "ab" equals "abc" because both of
    // its children match, but "abc" finds no third partner in "ab". The comparison is therefore
    // not symmetric, and a caller that needs a full match must also compare the counts.
    EXPECT_TRUE(shorter.IsEqual(longer));
    EXPECT_FALSE(longer.IsEqual(shorter));
    EXPECT_FALSE(Make("ax").IsEqual(longer));
    // Different kinds are never equal, whatever their children.
    EngineExprList other(kArguments);
    other.Append(Ch(u'a'));
    other.Append(Ch(u'b'));
    EXPECT_FALSE(shorter.IsEqual(other));
    // The same spelling is not enough: a character 1 and a number 1 are different kinds.
    EXPECT_FALSE(Ch(u'1')->IsEqual(*Num("1")));
    // A copy is deep and equal.
    std::unique_ptr<EngineExprNode> copy = longer.Clone();
    EXPECT_TRUE(copy->IsEqual(longer));
    // This compares addresses: the copy must own its children and not share them with the
    // original.
    EXPECT_NE(copy->ChildAt(1), longer.ChildAt(1));
}

TEST(ExprList, LeafNodesAnswerNothingAboutChildren)
{
    const std::unique_ptr<EngineExprNode> leaves[] = {Num("3"), std::make_unique<EngineCharNode>(u'+')};
    for (const auto& leaf : leaves) {
        EXPECT_EQ(leaf->ChildCount(), 0u);
        for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(leaf->ChildAt(i), nullptr);
        // The number 3 is not the character 3: ContainsChar does not look into the text of a
        // number node.
        EXPECT_FALSE(leaf->ContainsChar(u'3'));
        MathTranslator translator;
        EXPECT_EQ(leaf->FindVariable(nullptr, translator, nullptr), nullptr);
    }
}

TEST(ExprChain, CellsInsertRemoveAndCount)
{
    using namespace expr_chain;
    ExprCell* chain = nullptr;
    // Inserting into no chain makes the chain; index 0 is refused.
    chain = InsertNode(chain, Ch(u'b'), 1);
    ASSERT_TRUE(chain);
    // A refusal returns null and not the old head, so the result must not be assigned to chain, or
    // the cells would be lost. The count of 3 below shows that the chain itself was left alone.
    EXPECT_EQ(InsertNode(chain, Ch(u'x'), 0), nullptr);
    chain = InsertNode(chain, Ch(u'a'), 1);
    // An index past the end appends, so the order is now a, b, c.
    chain = InsertNode(chain, Ch(u'c'), 9);
    ASSERT_EQ(CountFrom(chain), 3u);
    const char expected[] = "abc";
    for (unsigned i = 1; i <= 3; ++i) EXPECT_EQ(static_cast<EngineCharNode&>(*NthFrom(chain, i)->node).GetChar(), expected[i - 1]);
    EXPECT_EQ(NthFrom(chain, 0), nullptr);
    EXPECT_EQ(NthFrom(chain, 4), nullptr);
    // Replacing the middle cell keeps the replaced node for the caller.
    std::unique_ptr<EngineExprNode> replaced;
    // The chain becomes a, m, c. The old node b is handed out through the last argument.
    chain = InsertChain(chain, new ExprCell(Ch(u'm')), 2, true, false, &replaced);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(static_cast<EngineCharNode&>(*replaced).GetChar(), u'b');
    EXPECT_EQ(static_cast<EngineCharNode&>(*NthFrom(chain, 2)->node).GetChar(), u'm');
    // Removing the first cell moves the head; beyond the end gives none.
    EXPECT_EQ(RemoveNth(chain, 7, true), nullptr);
    // The return value is the new head and has to be stored, since the old first cell is gone.
    // What remains is m, c.
    chain = RemoveNth(chain, 1, true);
    ASSERT_EQ(CountFrom(chain), 2u);
    EXPECT_EQ(static_cast<EngineCharNode&>(*chain->node).GetChar(), u'm');
    // The cells are linked by raw pointers, so the test has to delete the chain itself.
    DeleteChain(chain);
}

TEST(ExprChain, ALongChainIsDeletedWithoutDeepRecursion)
{
    ExprCell* chain = nullptr;
    ExprCell* last = nullptr;
    // Keeping the last cell at hand makes each append a constant step; looking for the end each
    // time would take quadratic time over a million cells.
    for (int i = 0; i < 1000000; ++i) {
        // The cells hold no node, so DeleteChain must also cope with a null node.
        auto* cell = new ExprCell(nullptr);
        (last ? last->next : chain) = cell;
        last = cell;
    }
    EXPECT_EQ(expr_chain::CountFrom(chain), 1000000u);
    // Reaching the end of the test is the check: one nested call per cell would need a million
    // stack frames.
    expr_chain::DeleteChain(chain);
}

TEST(ExprCharNode, SyntaxAndSignClassesByCharacter)
{
    struct Case {
        char16_t ch;
        int syntax;
        int sign;
    };
    // The sign class is 1 for plus and plus-minus, 2 for minus, and 3 for the relations and fences
    // listed. Operands have 0, but 0 does not imply an operand: 9004 is an operator with sign
    // class 0.
    const Case cases[] = {
        {u'(', kOpening, 3},       {u'\u2329', kOpening, 3}, {u'!', kClosing, 3},   {u']', kClosing, 3},       {u'+', kOperator, 1},
        {u'\u00B1', kOperator, 1}, {u'-', kOperator, 2},     {u'=', kOperator, 3},  {u'\u2264', kOperator, 3}, {9004, kOperator, 0},
        {u'x', kOperand, 0},       {u'\u221E', kOperand, 0}, {0xE31A, kOperand, 0}, {u'\u03B1', kOperand, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        const EngineCharNode node(c.ch);
        EXPECT_EQ(node.SyntaxClass(), c.syntax);
        EXPECT_EQ(node.SignClass(), c.sign);
    }
}

TEST(ExprCharNode, NamesOfTheEngineSide)
{
    MathTranslator translator;
    translator.SetDocument(5);
    struct Case {
        char16_t ch;
        const char* name;
    };
    // The document number 5 follows the q. A Latin letter stands for itself, while alpha is
    // written as v and its decimal code, U+03B1 being 945.
    const Case cases[] = {{u'x', "q5xODE"}, {u'\u03B1', "q5v945ODE"}};
    for (const Case& c : cases) {
        ByteBuffer out;
        EngineCharNode(c.ch).WritePlaceholderName(out, translator, kDialectMaple);
        EXPECT_EQ(std::string(out.GetData(), out.GetLength()), c.name);
    }
    // The registered kind: the name with the placeholder prefix first; the
    // name being defined compares as 13 while names are compared.
    EngineManager& manager = EngineManager::Instance();
    // The manager is one shared instance, so what is set here stays visible to later tests in the
    // same process until it is reset at the end.
    manager.SetPendingName("q5y");
    manager.SetPendingKind(11);
    manager.SetPendingFlag(true);
    translator.SetManager(&manager);
    // The prefix q5 and y give the pending name q5y, so its kind 11 is returned; z gives q5z,
    // which matches nothing and yields 0.
    EXPECT_EQ(EngineCharNode(u'y').RegisteredNameKind(translator, nullptr), 11);
    EXPECT_EQ(EngineCharNode(u'z').RegisteredNameKind(translator, nullptr), 0);
    translator.SetComparisonMode(1);
    // The 13 needs both the comparison mode and a matching name argument. With q5z as the
    // argument, the same node falls back to the registered 11.
    EXPECT_EQ(EngineCharNode(u'y').RegisteredNameKind(translator, "q5y"), 13);
    EXPECT_EQ(EngineCharNode(u'y').RegisteredNameKind(translator, "q5z"), 11);
    manager.SetPendingFlag(false);
    manager.SetPendingName("");
    manager.SetPendingKind(0);
}

TEST(ExprDialect, EngineKindsMapToDialects)
{
    // Each pair is an engine kind and its dialect. Kinds 1, 2 and 4 keep their number; 3, 5 and -1
    // fall back to dialect 0.
    const int kinds[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 4}, {5, 0}, {-1, 0}};
    for (const auto& k : kinds) EXPECT_EQ(EngineKindToDialect(k[0]), k[1]);
}

}  // namespace
