/*
 * Moves the typed values of style items between memory, display text and the style file.
 * CParameter::Read checks the command name and braces and leaves the value to the concrete type's
 * ReadValue; Write takes the same path outwards. Reading stores directly, while the text setters
 * go through MarkStyleModified. References are resolved to cells of whatever GetCurrentStyle
 * returns, so the style being loaded has to be current. Component lists have two syntaxes: quoted
 * display text, handled by Read and GetDisplayText, and style-file commands, handled by ReadSty
 * and WriteSty.
 */
#include "StyleParams.h"

#include <cmath>
#include <map>

namespace {

// Only the blank counts, so a tab or line end is left for the caller to deal with.
bool IsSpace(char c) { return c == ' '; }

void SkipSpaces(std::string_view text, size_t& pos)
{
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
}

// A unit read from text: the run of letters at pos; -1 when it is no unit.
int ReadUnitAt(std::string_view text, size_t& pos)
{
    size_t end = pos;
    while (end < text.size() && IsStyleLetter(static_cast<unsigned char>(text[end]))) ++end;
    const int unit = FindUnit(text.substr(pos, end - pos));
    // Only a known unit is consumed; otherwise pos stays before the letters. The whole run is
    // looked up at once, so a unit with another letter directly behind it is a different word to
    // FindUnit.
    if (unit >= 0) pos = end;
    return unit;
}

// Unlike ReadUnitAt this moves pos past whatever letters it finds. Without letters it returns an
// empty word, which lets CGlueParam::SetText test for an optional keyword.
std::string ReadLettersAt(std::string_view text, size_t& pos)
{
    size_t end = pos;
    while (end < text.size() && IsStyleLetter(static_cast<unsigned char>(text[end]))) ++end;
    std::string word(text.substr(pos, end - pos));
    pos = end;
    return word;
}

ItemCell CellOf(const std::string& name);
}  // namespace
// Stands between the unnamed namespace blocks because it has external linkage; a declaration
// inside them would name a different function from the one defined below.
void NoteRead(const std::string& name, int line);
namespace {
ItemCell CellOf(const std::string& name)
{
    // The style that is current at the moment of the call decides the result. Without one the cell
    // is null, which Item() reports as no item.
    StyleItemSet* style = GetCurrentStyle();
    return style ? style->FindItemRef(name) : nullptr;
}

}  // namespace

void CParameter::Read(StyleTokenizer& tokenizer)
{
    // The command is consumed before its name is compared, so parameters have to be read in the
    // order in which the file holds them.
    if (tokenizer.ReadCommand() != name_) tokenizer.ThrowStyleError();
    tokenizer.ExpectOpen();
    ReadValue(tokenizer);
    tokenizer.ExpectClose();
    // Leaves the tokenizer at the next token, where the Read of a following parameter expects its
    // command.
    tokenizer.SkipBlanks();
}

void CParameter::Write(StyleOutput& out)
{
    out.BeginLine(name_);
    WriteValue(out);
    out.EndLine();
}

// ---- Text, word, colour, boolean -------------------------------------------------------

void CTextParam::SetValue(const std::string& text)
{
    // An equal text returns early, so that only a real change marks the style.
    if (text == value_) return;
    value_ = text;
    MarkStyleModified();
}

// Stores without SetValue, so reading a value does not mark the style modified. The other
// ReadValue methods keep to this too.
void CTextParam::ReadValue(StyleTokenizer& tokenizer) { value_ = tokenizer.ReadText(); }

void CTextParam::WriteValue(StyleOutput& out)
{
    // Every byte as stored; a backslash (which reading takes from
    // \backslash) is written in that form again, so that the file reads back.
    for (char c : value_) {
        if (c == '\\') out.PutRawText("\\backslash ");
        else out.PutChar(c);
    }
}

void CWordParam::SetValue(const std::string& text)
{
    // The replacement happens before the comparison: setting a bad name twice warns twice, but
    // marks the style only when the value turns into NONAME.
    const std::string stored = IsValidItemName(text) ? text : std::string("NONAME");
    if (!IsValidItemName(text)) ReportWarning("Found an invalid name.  Assuming 'NONAME'.");
    if (stored == value_) return;
    value_ = stored;
    MarkStyleModified();
}

void CWordParam::ReadValue(StyleTokenizer& tokenizer)
{
    value_ = tokenizer.ReadWord();
    // Only an empty word is replaced here; other words are kept as read.
    if (value_.empty()) {
        value_ = "NONAME";
        ReportWarning("Encountered blank name in input. Replacing with 'NONAME'.");
    }
}

void CWordParam::WriteValue(StyleOutput& out) { out.PutText(value_); }

void CColorParam::SetValue(const std::string& text)
{
    if (text == value_) return;
    value_ = text;
    MarkStyleModified();
}

void CColorParam::ReadValue(StyleTokenizer& tokenizer) { value_ = tokenizer.ReadText(); }
void CColorParam::WriteValue(StyleOutput& out)
{
    for (char c : value_) {
        // Bytes of 128 and above are not written, whereas CTextParam writes every byte.
        if (static_cast<unsigned char>(c) >= 128) continue;
        if (c == '\\') out.PutRawText("\\backslash ");
        else out.PutChar(c);
    }
}

void CBoolParam::SetValue(int flag)
{
    // Reduced to 0 or 1 before comparing: with 1 stored, a flag of 5 counts as equal and leaves
    // the style unmarked.
    flag = flag ? 1 : 0;
    if (flag == value_) return;
    value_ = flag;
    MarkStyleModified();
}

void CBoolParam::ReadValue(StyleTokenizer& tokenizer)
{
    // Just the two lower-case words that WriteValue produces are accepted.
    const std::string word = tokenizer.ReadWord();
    if (word == "false") value_ = 0;
    else if (word == "true") value_ = 1;
    else tokenizer.ThrowStyleError();
}

void CBoolParam::WriteValue(StyleOutput& out) { out.PutText(value_ ? "true" : "false"); }

// ---- Numbers, dimensions, glue ------------------------------------------------------------

void CNumericParam::SetNumber(double value)
{
    if (value == value_) return;
    value_ = value;
    MarkStyleModified();
}

void CNumericParam::SetText(const std::string& text)
{
    // Takes an optional sign and the digits and points after it, and ignores the rest: from
    // "+1.5x2" the parser gets "+1.5". A refused number throws before SetNumber, so the old value
    // stays.
    size_t end = 0;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    double value = 0;
    if (!ParseStyleNumber(std::string_view(text).substr(0, end), value)) ThrowLogicError("Error in number.");
    SetNumber(value);
}

void CNumericParam::GetInt(int& out) const
{
    // The limit of 1e9 lies inside a 32-bit int, so the cast cannot overflow. NaN needs its own
    // test because it compares false with both bounds. The cast cuts towards zero: 2.9 gives 2 and
    // -2.9 gives -2.
    if (value_ < -1e9 || value_ > 1e9 || std::isnan(value_)) ThrowLogicError("Tried to convert big float to integer.");
    out = static_cast<int>(value_);
}

void CNumericParam::ReadValue(StyleTokenizer& tokenizer) { value_ = tokenizer.ReadNumber(); }
void CNumericParam::WriteValue(StyleOutput& out) { out.PutNumber(value_); }

void CDimensionParam::GetText(std::string& out) const { out = FormatStyleNumber(number_) + DimensionUnits[unit_]; }

void CDimensionParam::SetText(const std::string& text)
{
    // A parameter named temp is scratch: its text is parsed in the same way but does not mark the
    // style. The view compares characters, not pointers.
    const bool scratch = std::string_view(Name()) == "temp";
    size_t pos = 0;
    SkipSpaces(text, pos);
    const double number = ParseStyleNumberAt(text, pos);
    if (!scratch && number != number_) MarkStyleModified();
    number_ = number;
    SkipSpaces(text, pos);
    const int unit = ReadUnitAt(text, pos);
    if (unit < 0) ThrowLogicError("Error in Unit");
    if (!scratch && unit != unit_) MarkStyleModified();
    unit_ = unit;
    SkipSpaces(text, pos);
    // Only blanks may follow the unit.
    if (pos < text.size()) ThrowLogicError("Error in Dimension");
}

void CDimensionParam::ConvertTo(int unit)
{
    // Units without a fixed size (sp aside, which has one: 1) are only
    // relabelled: there is nothing to convert them by.
    auto factor = [](int u) { return u == 8 ? 1.0 : UnitFactor(u); };
    // With factors 2 and 4, a number of 10 becomes 10 * 2 / 4 = 5. Testing the target's factor
    // also keeps the division away from zero.
    if (factor(unit_) > 0 && factor(unit) > 0) number_ = number_ * factor(unit_) / factor(unit);
    unit_ = unit;
}

void CDimensionParam::Subtract(const CDimensionParam& other)
{
    // Converts a copy, so that other keeps its own unit. If this parameter holds 10 with factor 1
    // and other holds 2 with factor 3, the copy becomes 6 and the result is 4. Where either unit
    // has no fixed size, the numbers are subtracted as they stand.
    CDimensionParam copy("temp");
    copy.Assign(other);
    copy.ConvertTo(unit_);
    number_ -= copy.number_;
}

void CDimensionParam::ReadValue(StyleTokenizer& tokenizer) { tokenizer.ReadDimension(number_, unit_); }
void CDimensionParam::WriteValue(StyleOutput& out) { out.PutDimension(number_, unit_); }

void CGlueParam::GetText(std::string& out) const
{
    out = FormatStyleNumber(number_[0]) + DimensionUnits[unit_[0]];
    // A plus or minus part of zero is left out together with its unit; the base is shown even when
    // it is zero.
    if (number_[1] != 0) out += " plus " + FormatStyleNumber(number_[1]) + DimensionUnits[unit_[1]];
    if (number_[2] != 0) out += " minus " + FormatStyleNumber(number_[2]) + DimensionUnits[unit_[2]];
}

void CGlueParam::SetText(const std::string& text)
{
    // The old parts are saved and the stored ones cleared, so a part that the text does not name
    // ends as 0 with unit 0, and the comparison with the saved parts still notices that it went
    // away.
    double oldNumber[3];
    int oldUnit[3];
    for (int i = 0; i < 3; ++i) {
        oldNumber[i] = number_[i];
        oldUnit[i] = unit_[i];
        number_[i] = 0;
        unit_[i] = 0;
    }
    auto changed = [&] {
        for (int i = 0; i < 3; ++i) {
            if (oldNumber[i] != number_[i] || oldUnit[i] != unit_[i]) return true;
        }
        return false;
    };
    // Reads one number and its unit into slot i and moves pos past them.
    auto part = [&](int i, size_t& pos) {
        SkipSpaces(text, pos);
        number_[i] = ParseStyleNumberAt(text, pos);
        SkipSpaces(text, pos);
        const int unit = ReadUnitAt(text, pos);
        if (unit < 0) {
            // The stored parts have already been replaced at this point, so the change is recorded
            // before the error leaves the method.
            if (changed()) MarkStyleModified();
            ThrowLogicError("Error in Unit");
        }
        unit_[i] = unit;
    };
    size_t pos = 0;
    part(0, pos);
    SkipSpaces(text, pos);
    // The keywords are optional but ordered, plus before minus. When the word is not plus it is
    // still tested for minus below, so a base followed by minus alone works too.
    std::string word = ReadLettersAt(text, pos);
    if (word == "plus") {
        part(1, pos);
        SkipSpaces(text, pos);
        word = ReadLettersAt(text, pos);
    }
    if (word == "minus") part(2, pos);
    if (changed()) MarkStyleModified();
}

void CGlueParam::ReadValue(StyleTokenizer& tokenizer)
{
    // WriteValue leaves out zero parts. Without this reset, a part of the earlier value would
    // survive a line that does not mention it.
    for (int i = 0; i < 3; ++i) {
        number_[i] = 0;
        unit_[i] = 0;
    }
    tokenizer.ReadDimension(number_[0], unit_[0]);
    tokenizer.SkipBlanks();
    std::string word = tokenizer.ReadWord();
    if (word == "plus") {
        tokenizer.ReadDimension(number_[1], unit_[1]);
        tokenizer.SkipBlanks();
        // Replaces the keyword just handled, so that the one test for minus serves lines with and
        // without a plus part.
        word = tokenizer.ReadWord();
    }
    if (word == "minus") {
        tokenizer.ReadDimension(number_[2], unit_[2]);
        tokenizer.SkipBlanks();
    }
}

void CGlueParam::WriteValue(StyleOutput& out)
{
    out.PutDimension(number_[0], unit_[0]);
    // Numbers 10, 0 and 2 write the base and the minus part. Reading that line back gives 0 and
    // unit 0 for the plus part, whatever its unit was before.
    if (number_[1] != 0) {
        out.PutText(" plus ");
        out.PutDimension(number_[1], unit_[1]);
    }
    if (number_[2] != 0) {
        out.PutText(" minus ");
        out.PutDimension(number_[2], unit_[2]);
    }
}

// ---- References ------------------------------------------------------------------------------

void CRefParam::SetName(const std::string& name) { cell_ = CellOf(name); }

void NoteRead(const std::string& name, int line)
{
    if (StyleItemSet* style = GetCurrentStyle()) style->NoteReference(name, line);
}

void CRefParam::ReadValue(StyleTokenizer& tokenizer)
{
    // Taken before ReadWord, because reading the name moves the tokenizer on.
    const int line = tokenizer.Line();
    const std::string name = tokenizer.ReadWord();
    NoteRead(name, line);
    cell_ = CellOf(name);
}

void CRefParam::WriteValue(StyleOutput& out)
{
    // Without an item the value between the braces stays empty.
    if (Item()) out.PutText(Item()->Name());
}

CParagraphParam::CParagraphParam(const CParagraphParam& other) : CRefParam(other)
{
    // The base constructor has copied the cell, so at first both parameters share one paragraph;
    // the cell of the anonymous copy then replaces it. Without a current style or an item the
    // shared cell stays.
    if (StyleItemSet* style = GetCurrentStyle(); style && other.Item()) cell_ = style->DefineAnonymousCopy(other.cell_);
}

// Looked up during construction, so a font parameter built without a current style starts with a
// null cell.
CFontParam::CFontParam(const char* name) : CRefParam(name) { cell_ = CellOf("BodyTextFont"); }

void CFontParam::ReadValue(StyleTokenizer& tokenizer)
{
    const int line = tokenizer.Line();
    std::string word = tokenizer.ReadWord();
    if (!IsValidItemName(word)) {
        StyleItemSet* style = GetCurrentStyle();
        // The id takes the place of the unusable name in both the note and the lookup below.
        // Without a style the word stays, but CellOf then gives null anyway.
        if (style) word = style->NextId();
    }
    NoteRead(word, line);
    cell_ = CellOf(word);
}

CPageParam::CPageParam(const char* name) : CRefParam(name) { cell_ = CellOf("DefaultPageSetup"); }

// ---- Components ----------------------------------------------------------------------------------

bool IsSpecialCharacter(int c)
{
    // These cases must match those of SpecialEscape: a character added only here would become a
    // SpecialCharComponent that writes nothing.
    switch (c) {
    case '#':
    case '$':
    case '%':
    case '&':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '_':
    case '{':
    case '}':
    case '~': return true;
    default: return false;
    }
}

namespace {

struct MacroInfo {
    // Tested only for being above zero; the readers and writers handle a single braced argument.
    int args;
    // Reported through IsListedComponentMacro alone; the walk with FirstComponentMacro and
    // NextComponentMacro also returns unlisted names.
    bool listed;
};

// Built on first use and constant from then on, so iterators and name pointers into it stay valid.
// std::less<> allows lookup by string_view without building a string. Capitals sort first, so a
// walk runs from Ampersand to itemCount.
const std::map<std::string, MacroInfo, std::less<>>& Macros()
{
    static const std::map<std::string, MacroInfo, std::less<>> table = {
        {"PageNum", {0, true}},
        {"CurrentHeading", {0, true}},
        {"CurrentShortHeading", {0, true}},
        {"Space", {1, true}},
        {"LineBreak", {0, false}},
        {"ItemCount", {0, false}},
        {"LBracket", {0, false}},
        {"RBracket", {0, false}},
        {"FirstRightMark", {0, false}},
        {"LastLeftMark", {0, false}},
        {"LeftBracket", {0, false}},
        {"RightBracket", {0, false}},
        {"LeftBrace", {0, false}},
        {"RightBrace", {0, false}},
        {"Ampersand", {0, false}},
        {"DollarSign", {0, false}},
        {"PoundSign", {0, false}},
        {"Underscore", {0, false}},
        {"Uparrow", {0, false}},
        {"Tilde", {0, false}},
        {"Backslash", {0, false}},
        {"Percent", {0, false}},
        {"break", {0, true}},
        {"CaptionText", {0, true}},
        {"CiteText", {0, true}},
        {"Remark", {0, true}},
        {"equationCount", {0, false}},
        {"itemCount", {0, false}},
        {"Today", {0, true}},
        {"LevelOneDiv", {0, false}},
        {"LevelTwoDiv", {0, false}},
        {"LevelThreeDiv", {0, false}},
        {"LevelFourDiv", {0, false}},
        {"LevelFiveDiv", {0, false}},
        {"FirstPrimaryMark", {0, true}},
        {"FirstSecondaryMark", {0, true}},
        {"LastPrimaryMark", {0, true}},
        {"LastSecondaryMark", {0, true}},
    };
    return table;
}

// One cursor serves the whole program: FirstComponentMacro has to come before NextComponentMacro,
// and a second walk restarts the first.
std::map<std::string, MacroInfo, std::less<>>::const_iterator g_macroCursor;

// Gives the style-file form of a special character, or null for other characters. Some forms are
// commands of letters, which the caller has to end with a blank.
const char* SpecialEscape(char c)
{
    switch (c) {
    case '[': return "\\lbrack";
    case ']': return "\\rbrack";
    case '{': return "\\{";
    case '}': return "\\}";
    case '_': return "\\_";
    case '^': return "\\Uparrow";
    case '$': return "\\$";
    case '\\': return "\\Backslash";
    case '%': return "\\%";
    case '~': return "\\Tilde";
    case '#': return "\\#";
    case '&': return "\\&";
    default: return nullptr;
    }
}

// The caller carries inQuote from component to component, so neighbouring texts and special
// characters share one pair of quotes.
void OpenQuote(std::string& text, bool& inQuote)
{
    if (!inQuote) {
        text.push_back('"');
        inQuote = true;
    }
}

}  // namespace

bool IsComponentMacro(std::string_view name) { return Macros().count(name) != 0; }

int ComponentMacroArgCount(std::string_view name)
{
    auto it = Macros().find(name);
    // An unknown name counts as having no arguments.
    return it == Macros().end() ? 0 : it->second.args;
}

bool IsListedComponentMacro(std::string_view name)
{
    auto it = Macros().find(name);
    return it != Macros().end() && it->second.listed;
}

const char* FirstComponentMacro()
{
    g_macroCursor = Macros().begin();
    return g_macroCursor == Macros().end() ? nullptr : g_macroCursor->first.c_str();
}

const char* NextComponentMacro()
{
    // Testing before the step keeps repeated calls after the last name at null instead of moving
    // past the end.
    if (g_macroCursor == Macros().end()) return nullptr;
    ++g_macroCursor;
    return g_macroCursor == Macros().end() ? nullptr : g_macroCursor->first.c_str();
}

void TextComponent::AppendDisplayText(std::string& text, bool& inQuote) const
{
    OpenQuote(text, inQuote);
    text += text_;
}

void TextComponent::WriteSty(StyleOutput& out) const
{
    // Braces and backslashes are written as their escapes: as plain bytes
    // they would end the value or start a command, and the file would no
    // longer read.
    for (char c : text_) {
        if (static_cast<unsigned char>(c) >= 128) continue;
        if (c == '{' || c == '}' || c == '\\') {
            // The pointer is not null, as SpecialEscape has a case for each of the three. The
            // backslash form is a command of letters and needs the blank to end it; the brace
            // forms do not.
            out.PutRawText(SpecialEscape(c));
            if (c == '\\') out.PutChar(' ');
        } else {
            out.PutChar(c);
        }
    }
}

void SpecialCharComponent::AppendDisplayText(std::string& text, bool& inQuote) const
{
    OpenQuote(text, inQuote);
    text.push_back(c_);
}

void SpecialCharComponent::WriteSty(StyleOutput& out) const
{
    if (const char* escape = SpecialEscape(c_)) {
        out.PutRawText(escape);
        // The escapes that are commands of letters end at a blank, which
        // reading skips, so that a letter after them stays a letter.
        if (IsStyleLetter(static_cast<unsigned char>(escape[1]))) out.PutChar(' ');
    }
}

void ReferenceComponent::AppendDisplayText(std::string& text, bool& inQuote) const
{
    if (!Item()) return;
    // The quote has to close before a bare name: text a followed by item Foo shows as "a"Foo and a
    // blank, and that blank keeps the next name apart.
    if (inQuote) {
        text.push_back('"');
        inQuote = false;
    }
    text += Item()->Name();
    text.push_back(' ');
}

void ReferenceComponent::WriteSty(StyleOutput& out) const
{
    if (!Item()) return;
    out.PutChar('\\');
    out.PutText(Item()->Name());
    out.PutChar(' ');
}

void MacroUseComponent::AppendDisplayText(std::string& text, bool& inQuote) const
{
    if (inQuote) {
        text += "\" ";
        inQuote = false;
    }
    text += name_;
    // The braces appear even around an empty argument, and a macro without arguments ignores
    // whatever argument_ holds.
    if (ComponentMacroArgCount(name_) > 0) text += "{" + argument_ + "}";
    text.push_back(' ');
}

void MacroUseComponent::WriteSty(StyleOutput& out) const
{
    out.PutChar('\\');
    out.PutText(name_);
    if (ComponentMacroArgCount(name_) > 0) {
        out.PutChar('{');
        out.PutText(argument_);
        out.PutChar('}');
    } else {
        // The blank ends the command name; after an argument the closing brace has done so.
        out.PutChar(' ');
    }
}

void LinebreakComponent::AppendDisplayText(std::string& text, bool& inQuote) const
{
    if (inQuote) {
        text.push_back('"');
        inQuote = false;
    }
    // Read takes this pair back as a single break.
    text += "\r\n";
}

void LinebreakComponent::WriteSty(StyleOutput& out) const { out.PutRawText("\\LineBreak "); }

ComponentList::ComponentList(const ComponentList& other)
{
    for (const auto& c : other.items_) items_.push_back(c->Clone());
}

ComponentList& ComponentList::operator=(const ComponentList& other)
{
    // Without this test, assigning a list to itself would clear the items it is about to clone.
    if (this == &other) return *this;
    items_.clear();
    for (const auto& c : other.items_) items_.push_back(c->Clone());
    return *this;
}

void ComponentList::GetDisplayText(std::string& out) const
{
    out.clear();
    bool inQuote = false;
    for (const auto& c : items_) c->AppendDisplayText(out, inQuote);
    // Closes the quote that a final text or special character left open.
    if (inQuote) out.push_back('"');
}

void ParseComponentList(ComponentList& list, const std::string& text) { list.Parse(text); }

void ComponentList::Parse(const std::string& text)
{
    // Read into a new list: a text that does not read leaves the old
    // components as they were.
    items_ = Read(text);
    // Marks even when the text equals the old one, since the lists are not compared.
    MarkStyleModified();
}

void ComponentList::Check(const std::string& text) { Read(text); }

std::vector<std::unique_ptr<Component>> ComponentList::Read(const std::string& text)
{
    std::vector<std::unique_ptr<Component>> parsed;
    size_t pos = 0;
    const size_t n = text.size();
    while (true) {
        while (pos < n && text[pos] == ' ') ++pos;
        if (pos >= n) break;
        const char c = text[pos];
        // Special characters inside quotes become components of their own: "a&b" gives text a,
        // special character & and text b. An empty pair of quotes gives nothing.
        if (c == '"') {
            ++pos;
            while (true) {
                if (pos >= n) ThrowLogicError("Missing quote");
                if (text[pos] == '"') {
                    ++pos;
                    break;
                }
                if (IsSpecialCharacter(static_cast<unsigned char>(text[pos]))) {
                    parsed.push_back(std::make_unique<SpecialCharComponent>(text[pos]));
                    ++pos;
                    continue;
                }
                // The quote and special cases are handled above, so the run has at least one
                // character and the loop advances.
                size_t end = pos;
                while (end < n && text[end] != '"' && !IsSpecialCharacter(static_cast<unsigned char>(text[end]))) ++end;
                parsed.push_back(std::make_unique<TextComponent>(text.substr(pos, end - pos)));
                pos = end;
            }
        } else if (c == '\r' || c == '\n') {
            ++pos;
            // A carriage return with its line feed is one break; either of them alone is one too.
            if (c == '\r' && pos < n && text[pos] == '\n') ++pos;
            parsed.push_back(std::make_unique<LinebreakComponent>());
        } else if (IsStyleLetter(static_cast<unsigned char>(c))) {
            size_t end = pos;
            while (end < n && IsStyleLetter(static_cast<unsigned char>(text[end]))) ++end;
            const std::string name = text.substr(pos, end - pos);
            pos = end;
            while (pos < n && text[pos] == ' ') ++pos;
            // Macro names win, so an item that shares its name with a macro is read as the macro.
            if (IsComponentMacro(name)) {
                std::string argument;
                if (ComponentMacroArgCount(name) > 0 && pos < n && text[pos] == '{') {
                    // A missing "}" lets the argument run to the end of the text.
                    const size_t close = text.find('}', pos + 1);
                    argument = text.substr(pos + 1, (close == std::string::npos ? n : close) - pos - 1);
                    pos = close == std::string::npos ? n : close + 1;
                }
                parsed.push_back(std::make_unique<MacroUseComponent>(name, argument));
            } else {
                // There is no file line to pass to NoteRead here, so the name is only looked up.
                parsed.push_back(std::make_unique<ReferenceComponent>(CellOf(name)));
            }
        } else {
            ThrowLogicError(std::string("'") + c + "' is not allowed in this context");
        }
    }
    return parsed;
}

void ComponentList::ReadSty(StyleTokenizer& tokenizer)
{
    items_.clear();
    while (true) {
        switch (tokenizer.Kind()) {
        case StyleTokenizer::kChar: items_.push_back(std::make_unique<TextComponent>(tokenizer.ReadText())); break;
        case StyleTokenizer::kCommand: {
            const int line = tokenizer.Line();
            const std::string name = tokenizer.ReadCommand();
            // Tested ahead of the macro table, which also holds LineBreak; the other order would
            // make this a MacroUseComponent.
            if (name == "LineBreak") {
                items_.push_back(std::make_unique<LinebreakComponent>());
            } else if (IsComponentMacro(name)) {
                std::string argument;
                if (ComponentMacroArgCount(name) > 0) {
                    // Braces are required here, while Read accepts a macro without them and stores
                    // an empty argument.
                    tokenizer.ExpectOpen();
                    argument = tokenizer.ReadText();
                    tokenizer.ExpectClose();
                }
                items_.push_back(std::make_unique<MacroUseComponent>(name, argument));
            } else {
                NoteRead(name, line);
                items_.push_back(std::make_unique<ReferenceComponent>(CellOf(name)));
            }
            break;
        }
        case StyleTokenizer::kEscaped:
            // Becomes a text of one character, not a SpecialCharComponent. Char() leaves the token
            // in place, so NextToken has to follow or the loop would see it again.
            items_.push_back(std::make_unique<TextComponent>(std::string(1, static_cast<char>(tokenizer.Char()))));
            tokenizer.NextToken();
            break;
        default: return;  // a closing brace (the caller's), an opening brace or the end
        }
    }
}

void ComponentList::WriteSty(StyleOutput& out) const
{
    // Reading skips the blanks after a command name, so a text that starts
    // with a blank right after a command gets that blank escaped ("\ "),
    // which reads back as the blank it was.
    bool afterCommand = false;
    for (const auto& c : items_) {
        if (auto* text = dynamic_cast<const TextComponent*>(c.get())) {
            // The first byte that is written (bytes of 128 and above are not).
            const std::string& t = text->Text();
            size_t first = 0;
            while (first < t.size() && static_cast<unsigned char>(t[first]) >= 128) ++first;
            // The 'x' stands for a text that writes nothing; it only has to be no blank. This c
            // hides the component of the outer loop until the block ends.
            const char c = first < t.size() ? t[first] : 'x';
            if (afterCommand && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) out.PutChar('\\');
        }
        c->WriteSty(out);
        // Looks at the last byte in the output, so a macro that ended in its closing brace asks
        // for no escape, and a component that wrote nothing leaves the decision to what stood
        // before it.
        const std::string& written = out.Text();
        afterCommand = !written.empty() && written.back() == ' ' &&
                       (dynamic_cast<const ReferenceComponent*>(c.get()) || dynamic_cast<const LinebreakComponent*>(c.get()) ||
                        dynamic_cast<const MacroUseComponent*>(c.get()) || dynamic_cast<const SpecialCharComponent*>(c.get()) ||
                        dynamic_cast<const TextComponent*>(c.get()));
    }
}

void ComponentList::MarkReferences() const
{
    for (const auto& c : items_) {
        if (auto* ref = dynamic_cast<const ReferenceComponent*>(c.get()); ref && ref->Item()) ref->Item()->MarkUsed();
    }
}
