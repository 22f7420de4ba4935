#include "ResultText.h"

#include <string>

#include "ByteBuffer.h"
#include "EngineNodes.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"
#include "StringIds.h"
#include "TextConvert.h"

using namespace engine_expr;

namespace {

// How a command's result opens: the first separator, the phrase's
// resource id and the last separator; "end" when the phrase is the whole
// text.
struct Prefix {
    std::int32_t command;
    unsigned id;
    const char* first;
    const char* last;
};

constexpr const char* kComma = ", ";
constexpr const char* kColon = ": $";
constexpr const char* kSpace = " ";
constexpr const char* kDollar = "$";
constexpr const char* kBlankDollar = " $";

constexpr Prefix kPrefixes[] = {
    {20010, 4448, kComma, kColon},       {20012, 4454, kComma, kColon},       {20013, 4455, kComma, kColon},
    {20014, 4460, kComma, kColon},       {20015, 4466, kComma, kColon},       {20016, 4453, kComma, kColon},
    {20017, 4473, kComma, kColon},       {20019, 4450, kComma, kColon},       {20020, 4452, kComma, kColon},
    {20022, 4456, kComma, kColon},       {20025, 4457, kComma, kColon},       {20026, 4458, kComma, kColon},
    {20027, 4459, kComma, kColon},       {20030, 4461, kComma, kColon},       {20031, 4462, kComma, kColon},
    {20033, 4464, kComma, "? $"},        {20034, 4465, kComma, kColon},       {20035, 4451, kComma, kColon},
    {20036, 4479, kComma, kColon},       {20037, 4449, kComma, kColon},       {20038, 4467, kComma, kColon},
    {20039, 4468, kComma, kColon},       {20040, 4469, kComma, kColon},       {20041, 4470, kComma, kColon},
    {20042, 4471, kComma, kColon},       {20044, 4472, kComma, kColon},       {20058, 4445, kComma, kColon},
    {20059, 4446, kComma, kColon},       {20064, 4444, kComma, kColon},       {20068, 4447, kComma, kColon},
    {20073, 4507, kComma, kColon},       {20077, 4507, kComma, kColon},       {20074, 4508, kComma, kColon},
    {20075, 4503, kComma, kColon},       {20076, 4509, kComma, kColon},       {20081, 4504, kComma, " : $"},
    {20095, 4481, kSpace, kDollar},      {20096, 4482, kSpace, kDollar},      {20097, 4483, kSpace, kDollar},
    {20098, 4478, kSpace, kDollar},      {20099, 4480, kSpace, kDollar},      {20100, 4476, kSpace, kColon},
    {20101, 4477, kSpace, kColon},       {20104, 4498, kComma, kColon},       {20105, 4499, kComma, "? $"},
    {20106, 4500, kComma, kColon},       {20107, 4501, kComma, kColon},       {20108, 4502, kComma, kColon},
    {20109, 4484, kComma, kColon},       {20110, 4485, kComma, kColon},       {20111, 4486, kComma, kColon},
    {20112, 4487, kComma, kColon},       {20113, 4488, kComma, kColon},       {20116, 4491, kComma, kColon},
    {20117, 4491, kComma, kColon},       {20119, 4491, kComma, kColon},       {20120, 4492, kComma, kColon},
    {20121, 4493, kComma, kColon},       {20122, 4494, kComma, kColon},       {20123, 4495, kComma, kColon},
    {20125, 4497, kComma, kColon},       {20127, 4512, kComma, kColon},       {20128, 4513, kComma, kBlankDollar},
    {20129, 4510, kComma, kColon},       {20130, 4511, kComma, kBlankDollar}, {20131, 4514, kComma, kColon},
    {20132, 4515, kComma, kBlankDollar}, {20133, 4516, kComma, kColon},       {20134, 4517, kComma, kColon},
    {20135, 4518, kComma, kBlankDollar}, {20136, 4519, kComma, kBlankDollar}, {20137, 4520, kComma, kBlankDollar},
    {20138, 4521, kComma, kBlankDollar}, {20139, 4522, kComma, kBlankDollar}, {20140, 4524, kComma, kBlankDollar},
    {20141, 4523, kComma, kBlankDollar}, {20144, 4525, kComma, kBlankDollar},
};

// The texts of the private codes the result text writes as TeX words: a
// sized opening and closing delimiter, the name of arbitrary constants.
constexpr const char* kSizedOpen = "\\bigl(";
constexpr const char* kSizedClose = "\\bigr)";
constexpr const char* kConstantName = "\\func{C}";
// How a named value's TeX opens.
constexpr const char* kFuncWordOpen = "\\func{";

void Put(ByteBuffer& out, const std::string& text) { out.Append(text.data(), static_cast<std::uint32_t>(text.size())); }

void PutPhrase(ByteBuffer& out, const char* first, unsigned id, const char* last)
{
    Put(out, first);
    Put(out, GetResText(id).str());
    Put(out, last);
}

bool IsChar(const EngineExprNode* node, char16_t code)
{
    return node && node->Kind() == kChar && static_cast<const EngineCharNode*>(node)->Code() == code;
}

// The characters before which neither a sized bracket nor a line break
// goes: signs, commas and relations.
bool IsJoiningChar(const EngineExprNode* node)
{
    if (!node || node->Kind() != kChar) return false;
    switch (static_cast<const EngineCharNode*>(node)->Code()) {
    case u'+':
    case u',':
    case u'-':
    case u'<':
    case u'=':
    case u'>':
    case u'\u00B1':
    case u'\u2264':
    case u'\u2265': return true;
    default: return false;
    }
}

bool IsNumberItem(const EngineExprNode& node) { return node.Kind() == kNumber; }

bool IsBareFunction(const EngineExprNode* node) { return node && node->Kind() == kFunction && expr_family::IsCategorizedFunction(node); }

bool IsSumOrProductOperator(const EngineExprNode& node)
{
    if (node.Kind() != kBigOp) return false;
    const EngineBigOpNode::Op op = static_cast<const EngineBigOpNode&>(node).Operator();
    return op == EngineBigOpNode::kSum || op == EngineBigOpNode::kProduct;
}

std::string TeXOf(const EngineExprNode& node, MathTranslator& translator)
{
    ByteBuffer out;
    node.WriteEngineInput(out, translator, kDialectTeX);
    return out.GetLength() ? std::string(out.GetData(), out.GetLength()) : std::string();
}

// The opening of the root list; false when the phrase is the whole text.
bool WriteOpening(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, bool& closing, unsigned& firstItem)
{
    MathTranslator::Flags& flags = translator.Flag();
    const std::int32_t command = translator.Command();
    if (flags.resultMode == 1) {
        Put(out, "$");
        return true;
    }
    const bool chain = flags.chain;
    flags.chain = false;
    const EngineExprNode* first = list.ChildAt(1);
    const bool single = list.ChildCount() == 1 && first && first->Kind() == kNumber;
    switch (command) {
    case 20021: closing = false; return true;
    case 20032:
        PutPhrase(out, kComma, 4463, ": ");
        if (!list.IsEmpty()) Put(out, "$");
        return true;
    case 20047: Put(out, ", $"); return true;
    case 20069:
        PutPhrase(out, kSpace, 4530, kSpace);
        closing = false;
        return true;
    case 20070:
    case 20071:
    case 20072:
    case 20078:
    case 20079:
        if (translator.NoSolution() || list.IsEmpty()) {
            PutPhrase(out, kComma, 4505, ".");
            return false;
        }
        PutPhrase(out, kComma, 4506, kColon);
        return true;
    case 20093:
        if (IsChar(first, 9005)) {
            PutPhrase(out, kSpace, 4474, ".");
            return false;
        }
        PutPhrase(out, kSpace, 4475, kColon);
        return true;
    case 20124:
        Put(out, ",  $");
        if (first) Put(out, TeXOf(*first, translator));
        PutPhrase(out, kDollar, 4496, kColon);
        firstItem = 3;
        return true;
    case 20142:
    case 20143: {
        const bool scalar = command == 20142;
        if (single) {
            PutPhrase(out, kComma, scalar ? 4526 : 4528, ".");
            return false;
        }
        PutPhrase(out, kComma, scalar ? 4527 : 4529, kBlankDollar);
        return true;
    }
    case 20179: Put(out, " : $"); return true;
    case 20180:
        Put(out, " : ");
        Put(out, GetResText(stringid::kNothingKnownResult).str());
        closing = false;
        return true;
    case 20182: Put(out, "$"); return true;
    default: break;
    }
    for (const Prefix& p : kPrefixes)
        if (p.command == command) {
            PutPhrase(out, p.first, p.id, p.last);
            return true;
        }
    if (IsChar(first, 9006)) {
        closing = false;
        return true;
    }
    if (flags.resultMode != 0) {
        Put(out, "$");
    } else if (chain) {
        Put(out, "$ =\\allowbreak ");
        flags.chain = true;
    } else {
        Put(out, " : $");
    }
    return true;
}

void WriteItems(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, unsigned firstItem, bool root)
{
    const unsigned n = list.ChildCount();
    int size = 1;
    int lastBreak = 0;
    const std::int32_t command = translator.Command();
    for (unsigned i = firstItem; i <= n; ++i) {
        const EngineExprNode& item = *list.ChildAt(i);
        unsigned last = i;
        if (IsBareFunction(&item)) {
            // A run of functions written without brackets: sized brackets
            // keep what follows from reading as their argument.
            while (last < n && IsBareFunction(list.ChildAt(last + 1))) ++last;
            const bool wrap = last < n && !IsJoiningChar(list.ChildAt(last + 1));
            if (wrap) Put(out, kSizedOpen);
            for (unsigned k = i; k <= last; ++k) {
                Put(out, TeXOf(*list.ChildAt(k), translator));
                size += list.ChildAt(k)->SizeEstimate();
            }
            if (wrap) Put(out, kSizedClose);
        } else {
            const bool wrap = IsSumOrProductOperator(item) && i < n && !IsJoiningChar(list.ChildAt(i + 1));
            if (wrap) Put(out, kSizedOpen);
            Put(out, TeXOf(item, translator));
            if (wrap) Put(out, kSizedClose);
            size += item.SizeEstimate();
        }
        i = last;
        const EngineExprNode* next = i < n ? list.ChildAt(i + 1) : nullptr;
        if (next && IsNumberItem(*list.ChildAt(i)) && next->StartsWithNumber()) Put(out, "\\times ");
        if (next && IsJoiningChar(next)) continue;
        if ((root || command == 20089) && command != 20023 && size > lastBreak + 30) {
            Put(out, "\\allowbreak ");
            lastBreak = size;
        }
    }
}

}  // namespace

bool HasResultPhrase(std::int32_t command)
{
    switch (command) {
    case 20021:
    case 20032:
    case 20047:
    case 20069:
    case 20070:
    case 20071:
    case 20072:
    case 20078:
    case 20079:
    case 20093:
    case 20124:
    case 20142:
    case 20143:
    case 20179:
    case 20180: return true;
    default: break;
    }
    for (const Prefix& p : kPrefixes)
        if (p.command == command) return true;
    return false;
}

void WriteResultText(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator)
{
    const bool root = list.Kind() == kTopLevel;
    if (!root) {
        WriteItems(list, out, translator, 1, false);
        return;
    }
    bool closing = !list.IsEmpty();
    unsigned firstItem = 1;
    if (!WriteOpening(list, out, translator, closing, firstItem)) return;
    if (translator.Command() == 20069) {
        // The answer stands in the sentence as text ("... is true"): a
        // named value is its word, not the mathematics' name object,
        // which at text level would be raw TeX.
        ByteBuffer answer;
        WriteItems(list, answer, translator, firstItem, true);
        std::string text = answer.GetLength() ? std::string(answer.GetData(), answer.GetLength()) : std::string();
        const std::string name = std::string(kFuncWordOpen);
        if (text.rfind(name, 0) == 0 && text.back() == '}' && text.find_first_of("\\{}", name.size()) == text.size() - 1)
            text = text.substr(name.size(), text.size() - name.size() - 1);
        Put(out, text);
    } else {
        WriteItems(list, out, translator, firstItem, true);
    }
    const EngineExprList& constants = translator.Constants();
    for (unsigned j = 1; j <= constants.ChildCount(); ++j) {
        const std::string name = "$" + std::string(kConstantName) + "_{" + std::to_string(j) + "} $";
        Put(out, "$ ");
        Put(out, FormatResText(j == 1 ? 4531 : 4532, name.c_str()).str());
        Put(out, " $");
        Put(out, TeXOf(*constants.ChildAt(j), translator));
    }
    if (list.IsEmpty() && translator.Command() != 20180) Put(out, GetResText(stringid::kEmptyResult).str());
    if (closing) Put(out, " $");
}
