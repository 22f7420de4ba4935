/*
 * Turns a pass definition, a comma-separated text from the settings, into numbered fields and
 * back, and expands the command template among those fields into a command line. Two arrays run in
 * step: values_ holds the text with variables expanded, stored_ the raw text of fields that
 * contained variables, so that saving can put the variables back. Definitions come in through
 * LoadDefinition or SetFields, which hand each text to the virtual SetField, and go out through
 * Save. BuildCommandLine reads values_ only, so settings_ has to be in place before loading if
 * variables are to be expanded.
 */
#include "TypesetPass.h"

#include <algorithm>
#include <cctype>

#include "AsciiText.h"
#include "TypesetStrings.h"
#include "platform/proc/Process.h"

namespace lw::typeset {

namespace {

// Forward slashes, as TeX and the outside programs want them.
std::string SlashForm(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string Lower(std::string text) { return asciitext::Lowered(std::move(text)); }

}  // namespace

// Mode 0 asks for the wish alone, 1 for wish and support, 2 for support alone, and other modes for
// a wish that is not supported. With requestedOptions 0x05 and capabilities 0x01, bit 0x04 is
// false in mode 1 and true in mode 3.
bool PassRequest::TestOption(int bit, int mode) const
{
    const bool requested = (requestedOptions & bit) != 0;
    const bool supported = (capabilities & bit) != 0;
    switch (mode) {
    case 0: return requested;
    case 1: return requested && supported;
    case 2: return supported;
    default: return requested && !supported;
    }
}

// Gives the place of the user's records of a kind; the record id is the instance under that key.
// An unknown kind gives 0 and 0, and section 0 makes ExpandVariables do nothing.
void StorageKeys(int kind, int& section, int& key)
{
    switch (kind) {
    case kPrintPass:
        section = 887;
        key = 892;
        return;
    case kPreviewPass:
        section = 861;
        key = 867;
        return;
    case kFormatterPass:
        section = 824;
        key = 829;
        return;
    default: section = 0; key = 0;
    }
}

// Same sections as StorageKeys but other keys, so the default definitions that DefaultDefinition
// reads stay apart from the user's records.
void DefaultKeys(int kind, int& section, int& key)
{
    switch (kind) {
    case kPrintPass:
        section = 887;
        key = 903;
        return;
    case kPreviewPass:
        section = 861;
        key = 886;
        return;
    case kFormatterPass:
        section = 824;
        key = 860;
        return;
    default: section = 0; key = 0;
    }
}

std::vector<std::string> VariableMarkers() { return {UiText(4363), UiText(4364), UiText(4365)}; }

// Empty when there are no settings or no such entry; a failed read clears whatever it may have put
// into out.
std::string IndexArgument(PassSettings* settings)
{
    std::string out;
    if (settings == nullptr || !settings->ReadNamed(824, "IDX_ARG", out)) out.clear();
    return out;
}

// The extension is the part of UiText(4167) after its first bar: a text "A|*.x" puts "A|*.x|" at
// the front of the filter and gives the extension "*.x". Without a bar the extension is empty.
void ProgramFileFilter(std::string& filter, std::string& extension)
{
    const std::string a = UiText(4167);
    filter = a + "|" + UiText(4358) + "||";
    const std::size_t bar = a.find('|');
    extension = bar == std::string::npos ? std::string() : a.substr(bar + 1);
}

void SecondFileFilter(std::string& filter, std::string& extension)
{
    const std::string a = UiText(4166);
    filter = a + "||";
    const std::size_t bar = a.find('|');
    extension = bar == std::string::npos ? std::string() : a.substr(bar + 1);
}

// ------------------------------------------------------------ TypesetPass

TypesetPass::TypesetPass(int kind, int id) : kind_(kind), id_(id) {}

// Section 0 stands for the kind's own section, so callers can pass 0 unless they read variables
// from elsewhere.
int TypesetPass::Section(int section) const
{
    if (section != 0) return section;
    int key = 0;
    StorageKeys(kind_, section, key);
    return section;
}

// A variable is a marker, a name and a closing percent sign, and is replaced by the named value in
// the section. With marker M and value "v" for "n", "aMn%b" becomes "avb". An unknown name is
// replaced by nothing and still counts as a replacement; a marker without a closing sign stays as
// it is.
bool TypesetPass::ExpandVariables(std::string& text, int section)
{
    if (settings_ == nullptr || section == 0) return false;
    bool any = false;
    for (const std::string& marker : VariableMarkers()) {
        // An empty marker would be found at every position.
        if (marker.empty()) continue;
        std::size_t at = 0;
        while ((at = text.find(marker, at)) != std::string::npos) {
            const std::size_t nameStart = at + marker.size();
            const std::size_t close = text.find('%', nameStart);
            if (close == std::string::npos) break;
            std::string value;
            if (!settings_->ReadNamed(section, text.substr(nameStart, close - nameStart), value)) value.clear();
            text.replace(at, close + 1 - at, value);
            // Continues behind the inserted value, so a value that contains this same marker
            // cannot make the loop run forever.
            at += value.size();
            any = true;
        }
    }
    return any;
}

// With a target, only the target gets the expanded text and the pass stays unchanged. Otherwise
// the value is set, and the raw text is kept in stored_ when a variable was replaced. When none
// was, an older raw text survives unless clearStored is set.
void TypesetPass::SetField(int field, const std::string& text, int section, bool clearStored, std::string* target)
{
    if (field < 0 || field >= FieldCount()) return;
    std::string& dest = target ? *target : values_[static_cast<std::size_t>(field)];
    dest = text;
    const bool replaced = ExpandVariables(dest, Section(section));
    if (target) return;
    std::string& stored = stored_[static_cast<std::size_t>(field)];
    if (replaced) stored = text;
    else if (clearStored) stored.clear();
}

// Reads fields from left to right. A delimited field opens with a character of its own choice and
// runs to the next one like it, so it may contain commas: "|a,b|,c" gives "a,b" and then "c". A
// missing closing delimiter takes the rest of the text. With keepName, a name that field 0 already
// had wins over the one in the text.
void TypesetPass::LoadDefinition(const std::string& text, bool keepName, int section, bool clearStored)
{
    section = Section(section);
    const std::string name = values_.empty() ? std::string() : values_[0];
    std::size_t p = 0;
    int i = 0;
    const int count = FieldCount();
    while (i < count && p < text.size()) {
        if (IsDelimitedField(i)) {
            const char d = text[p];
            std::size_t close = text.find(d, p + 1);
            if (close == std::string::npos) close = text.size();
            SetField(i, text.substr(p + 1, close - p - 1), section, clearStored);
            ++i;
            // Anything between the closing delimiter and the next comma is skipped.
            const std::size_t comma = close < text.size() ? text.find(',', close + 1) : std::string::npos;
            if (comma == std::string::npos) break;
            p = comma + 1;
        } else {
            std::size_t comma = text.find(',', p);
            const std::size_t end = comma == std::string::npos ? text.size() : comma;
            SetField(i, text.substr(p, end - p), section, clearStored);
            ++i;
            if (comma == std::string::npos) break;
            p = comma + 1;
        }
    }
    // Fields the text did not reach are emptied, so nothing of an earlier definition remains in
    // them.
    for (; i < count; ++i) {
        values_[static_cast<std::size_t>(i)].clear();
        stored_[static_cast<std::size_t>(i)].clear();
    }
    if (keepName && !name.empty()) values_[0] = name;
}

// Sets the fields from separate texts, as LoadDefinition does from one. A delimited text comes
// with its delimiters, which are cut off here: "|a,b|" is set as "a,b". Fields that are empty or
// beyond the end of texts go through SetField as empty, so a subclass can put in its default.
void TypesetPass::SetFields(const std::vector<std::string>& texts, int section, bool clearStored)
{
    section = Section(section);
    for (int i = 0; i < FieldCount(); ++i) {
        const std::size_t n = static_cast<std::size_t>(i);
        if (n < texts.size() && !texts[n].empty()) {
            std::string t = texts[n];
            if (IsDelimitedField(i)) {
                const std::size_t close = t.find(t[0], 1);
                t = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            }
            SetField(i, t, section, clearStored);
        } else {
            SetField(i, std::string(), section, clearStored);
        }
    }
}

// Appends the text to out rather than replacing it. A field with subfields begins with its
// delimiter: in "|a|b|", subfield 0 is "a" and subfield 1 is "b". The answer is false for an empty
// subfield or one without a closing delimiter, though in the latter case the text is still
// appended.
bool TypesetPass::GetField(std::string& out, int field, int sub) const
{
    if (field < 0 || field >= FieldCount()) return false;
    const std::string& value = values_[static_cast<std::size_t>(field)];
    std::string text;
    bool ok;
    if (SubfieldCount(field) < 2 || value.empty()) {
        text = value;
        ok = sub == 0;
    } else {
        const char d = value[0];
        std::size_t start = 1;
        for (int s = 0; s < sub; ++s) {
            const std::size_t next = value.find(d, start);
            start = next == std::string::npos ? value.size() : next + 1;
        }
        const std::size_t next = start < value.size() ? value.find(d, start) : std::string::npos;
        const std::size_t end = next == std::string::npos ? value.size() : next;
        text = value.substr(std::min(start, value.size()), end - std::min(start, end));
        ok = start > 0 && next != std::string::npos && start < next;
    }
    if (IsPathField(field, sub)) text = SlashForm(text);
    out += text;
    return ok;
}

// Replaces out for a plain field, but appends to it for one with subfields, whose prefix and parts
// are run together without delimiters: "|a|b|" gives "ab". FormatField needs this form to find a
// delimiter that none of the parts contains.
bool TypesetPass::GetFieldText(std::string& out, int field) const
{
    if (field < 0 || field >= FieldCount()) return false;
    if (SubfieldCount(field) < 2) {
        out = values_[static_cast<std::size_t>(field)];
        return true;
    }
    WriteFieldPrefix(out, field);
    for (int s = 0; s < SubfieldCount(field); ++s) GetField(out, field, s);
    return true;
}

// Tries the preferred characters of UiText(4382) in their order, then codes 32 to 255 except those
// in UiText(4383). The answer is 0 when every candidate occurs in the text.
char TypesetPass::ChooseDelimiter(const std::string& text)
{
    for (char c : UiText(4382))
        if (text.find(c) == std::string::npos) return c;
    const std::string never = UiText(4383);
    for (int code = 32; code <= 255; ++code) {
        const char c = static_cast<char>(code);
        if (text.find(c) == std::string::npos && never.find(c) == std::string::npos) return c;
    }
    return 0;
}

// The reverse of GetField's splitting: "a" and "b" with delimiter | become "|a|b|". The delimiter
// is chosen against all parts at once, since one that occurs in a single part would break the
// split.
void TypesetPass::JoinSubfields(int field, const std::vector<std::string>& texts, std::string& out) const
{
    char d = 0;
    if (IsDelimitedField(field) || SubfieldCount(field) > 1) {
        std::string all;
        for (const std::string& t : texts) all += t;
        d = ChooseDelimiter(all);
        if (d) out += d;
    }
    for (std::size_t s = 0; s < texts.size(); ++s) {
        out += IsPathField(field, static_cast<int>(s)) ? SlashForm(texts[s]) : texts[s];
        if (d) out += d;
    }
}

// Writes the field as LoadDefinition reads it, with a freshly chosen delimiter where one is
// needed. The prefix goes straight to out and stays out of the comparison with the raw text below.
bool TypesetPass::FormatField(std::string& out, int field, int section)
{
    std::string text;
    bool result = false;
    if (IsDelimitedField(field) || SubfieldCount(field) > 1) {
        WriteFieldPrefix(out, field);
        std::string whole;
        GetFieldText(whole, field);
        const char d = ChooseDelimiter(whole);
        text += d;
        const int subs = std::max(1, SubfieldCount(field));
        for (int s = 0; s < subs; ++s) {
            if (GetField(text, field, s)) result = true;
            text += d;
        }
    } else {
        result = GetField(text, field, 0);
    }
    const std::string& stored = stored_[static_cast<std::size_t>(field)];
    if (!stored.empty()) {
        std::string copy = stored;
        const bool replaced = ExpandVariables(copy, Section(section));
        if (IsPathField(field, 0)) copy = SlashForm(copy);
        // The raw text with its variables is written only while expanding it again gives exactly
        // the current text; after an edit or a changed variable the expanded text is written
        // instead.
        if (replaced && copy == text) {
            out += stored;
            return result;
        }
    }
    out += text;
    return result;
}

bool TypesetPass::FormatDefinition(std::string& out, int section)
{
    bool any = false;
    for (int i = 0; i < FieldCount(); ++i) {
        if (i) out += ',';
        if (FormatField(out, i, section)) any = true;
    }
    return any;
}

// Section 0 selects the kind's own section and key and overrides the key passed in. The record is
// written under its id as instance, so ids must be unique in a list before it is saved. Without
// settings nothing is written, yet the answer is true.
bool TypesetPass::Save(int section, int key)
{
    if (section == 0) StorageKeys(kind_, section, key);
    std::string text;
    if (!FormatDefinition(text, section)) return false;
    if (settings_) settings_->Write(section, key, id_, text);
    return true;
}

bool TypesetPass::HasDefaultId() const { return !values_[static_cast<std::size_t>(DefaultIdField())].empty(); }

// An empty field gives -1 and text that is not a number gives 0; DefaultDefinition looks up
// neither.
int TypesetPass::DefaultId() const
{
    const std::string& v = values_[static_cast<std::size_t>(DefaultIdField())];
    if (v.empty()) return -1;
    return std::atoi(v.c_str());
}

std::string TypesetPass::DefaultDefinition()
{
    std::string out;
    int section = 0, key = 0;
    DefaultKeys(kind_, section, key);
    if (!HasDefaultId() || DefaultId() <= 0 || settings_ == nullptr) return out;
    if (!settings_->Read(section, key, DefaultId(), out)) out.clear();
    return out;
}

// Lower case, so that callers can compare without regard to case; empty for a pass without such a
// field.
std::string TypesetPass::OutputKind() const
{
    const int f = OutputKindField();
    return f < 0 ? std::string() : Lower(values_[static_cast<std::size_t>(f)]);
}

// Brings values up to date after variables changed in the settings, by running the raw texts
// through SetField again. clearStored is false so that the raw text survives even if nothing could
// be replaced this time.
void TypesetPass::ReexpandFields(int section)
{
    for (int i = 0; i < FieldCount(); ++i) {
        // A copy, because SetField may assign to this same slot while its argument is still in
        // use.
        const std::string stored = stored_[static_cast<std::size_t>(i)];
        if (!stored.empty()) SetField(i, stored, section, false);
    }
}

// Bit i of the mask selects field i: 0x05 compares fields 0 and 2. A selected field that texts
// lacks is a mismatch, and an empty mask matches.
bool TypesetPass::MatchesFields(const std::vector<std::string>& texts, std::uint32_t mask) const
{
    for (int i = 0; i < FieldCount() && i < 32; ++i) {
        if (!(mask & (1u << i))) continue;
        const std::size_t n = static_cast<std::size_t>(i);
        if (n >= texts.size() || texts[n] != values_[n]) return false;
    }
    return true;
}

// The result has the bit layout of MatchesFields' mask: differences in fields 1 and 3 give 0x0A.
// Fields the other pass lacks count as different.
std::uint32_t TypesetPass::DifferingFields(const TypesetPass& other) const
{
    std::uint32_t mask = 0;
    for (int i = 0; i < FieldCount() && i < 32; ++i) {
        const std::size_t n = static_cast<std::size_t>(i);
        if (n >= other.values_.size() || other.values_[n] != values_[n]) mask |= 1u << i;
    }
    return mask;
}

// open_ lists the placeholders being expanded, outermost first, such as "%r%c". Each one pushed
// must have its only percent sign at the front, because PopPlaceholder finds the start of the last
// one by it.
void TypesetPass::PushPlaceholder(const std::string& placeholder)
{
    savedLength_ = open_.size();
    open_ += placeholder;
}

void TypesetPass::PopPlaceholder()
{
    // From "%r%c" with savedLength_ 2 this leaves "%r", and the search then sets savedLength_ to 0
    // for the next pop. One saved length is thus enough for any depth.
    open_.resize(std::min(savedLength_, open_.size()));
    const std::size_t last = open_.rfind('%');
    savedLength_ = last == std::string::npos ? 0 : last;
}

bool TypesetPass::IsPlaceholderOpen(const std::string& placeholder) const { return open_.find(placeholder) != std::string::npos; }

// ------------------------------------------------------------ word rules

namespace {

// Collects the words of a template: a blank or tab outside double quotes
// ends the word; DropWord empties the current one.
struct WordWriter {
    std::string& out;
    std::string word;
    bool quoted = false;
    // A dropped word takes nothing more until it ends.
    bool dropped = false;
    void Blank(char c)
    {
        End();
        out += c;
    }
    void End()
    {
        if (!dropped) out += word;
        word.clear();
        dropped = false;
    }
    void Drop()
    {
        word.clear();
        dropped = true;
    }
    void Add(const std::string& text)
    {
        if (!dropped) word += text;
    }
    void Add(char c)
    {
        if (!dropped) word += c;
    }
    // Blanks, quotes and plain characters of a template; false for "%".
    bool Take(char c)
    {
        if ((c == ' ' || c == '\t') && !quoted) Blank(c);
        else if (c == '"') {
            // Switched even while the word is being dropped, or the closing quote would open a new
            // quoted stretch and later blanks would no longer end words.
            quoted = !quoted;
            Add(c);
        } else if (c != '%') Add(c);
        else return false;
        return true;
    }
};

}  // namespace

// ------------------------------------------------------------ FormatterPass

FormatterPass::FormatterPass(int id) : TypesetPass(kFormatterPass, id)
{
    values_.resize(11);
    stored_.resize(11);
}

std::unique_ptr<TypesetPass> FormatterPass::Clone() const { return std::make_unique<FormatterPass>(*this); }

int FormatterPass::SubfieldCount(int field) const { return (field >= 0 && field <= 6) ? 1 : 0; }

bool FormatterPass::IsPathField(int field, int) const { return field == 3 || field == 6; }

void FormatterPass::SetField(int field, const std::string& text, int section, bool clearStored, std::string* target)
{
    // An empty field 2 takes UiText(4625) as its default, for a target as well.
    if (field == 2 && text.empty()) {
        TypesetPass::SetField(field, UiText(4625), section, clearStored, target);
        if (!target && clearStored) stored_[2] = UiText(4625);
        return;
    }
    TypesetPass::SetField(field, text, section, clearStored, target);
}

// The answer tells whether field 7 is set at all; flag is changed only then, so the caller must
// give it a starting value.
bool FormatterPass::NeedsNoProgram(bool& flag) const
{
    if (values_[7].empty()) return false;
    flag = values_[7][0] == '1';
    return true;
}

bool FormatterPass::UsesOwnConsole(bool& flag) const
{
    if (values_[8].empty()) return false;
    flag = values_[8][0] == '1';
    return true;
}

// Expands the template in field 4, appends it to out and returns the number of characters added. A
// placeholder without a value drops its whole word, so "-d%I" vanishes with an empty field 6
// instead of leaving a bare "-d". Unknown letters stand for themselves, which makes "%%" a percent
// sign, and a single one at the end is left out.
int FormatterPass::BuildCommandLine(PassRequest* request, std::string& out)
{
    std::string templ = values_[4];
    bool launcher = false;
    if (request && NeedsNoProgram(launcher) && launcher && request->indexWanted && request->pdfOutput) {
        auto replaceAll = [&](const std::string& from, const std::string& to) {
            // Steps past the inserted name, because it contains the name searched for and would
            // otherwise be found again without end.
            for (std::size_t at = 0; (at = templ.find(from, at)) != std::string::npos; at += to.size()) templ.replace(at, from.size(), to);
        };
        if (templ.find("LaTeX-PDF") != std::string::npos) replaceAll("LaTeX-PDF", "LaTeX-PDF-WYRMAKEINDEX");
        else replaceAll("LaTeX-PDG", "LaTeX-PDG-WYRMAKEINDEX");
    }
    const std::size_t before = out.size();
    WordWriter w{out, {}, false, false};
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (w.Take(templ[i])) continue;
        if (i + 1 >= templ.size()) break;
        const char p = templ[++i];
        switch (p) {
        case 'x': w.Add(SlashForm(values_[3])); break;
        case 'I':
            if (values_[6].empty()) w.Drop();
            else w.Add(SlashForm(values_[6]));
            break;
        case 'm': w.Add(values_[5].empty() ? Lower(UiText(4625)) : values_[5]); break;
        // Without a source file "%s" stays in the command line in its place.
        case 'f': w.Add((request && !request->sourceFile.empty()) ? SlashForm(request->sourceFile) : "%s"); break;
        case 'X':
            if (request && request->indexWanted) w.Add(IndexArgument(settings_));
            else if (!w.quoted) w.Drop();
            break;
        default: w.Add(p);
        }
    }
    w.End();
    return static_cast<int>(out.size() - before);
}

// ------------------------------------------------------------ PrintPreviewPass

PrintPreviewPass::PrintPreviewPass(int kind, int id) : TypesetPass(kind, id)
{
    values_.resize(14);
    stored_.resize(14);
}

std::unique_ptr<TypesetPass> PrintPreviewPass::Clone() const { return std::make_unique<PrintPreviewPass>(*this); }

// Fields 5 to 7 hold two alternatives each: the first for when %r, %c or %L is wanted, the second
// for when it is not.
int PrintPreviewPass::SubfieldCount(int field) const
{
    if (field >= 5 && field <= 7) return 2;
    if (field == 12 || field == 13) return 0;
    return (field >= 0 && field < 14) ? 1 : 0;
}

bool PrintPreviewPass::IsPathField(int field, int) const { return field == 2 || field == 4; }

char PrintPreviewPass::PlaceholderLetter(int field)
{
    switch (field) {
    case 2: return 'x';
    case 4: return 'I';
    case 5: return 'r';
    case 6: return 'c';
    case 7: return 'L';
    case 8: return 's';
    case 10: return 'X';
    default: return 0;
    }
}

// Writes the N that SetField takes off field 5; between loading and saving it lives only in bit 2
// of orderFlags_.
bool PrintPreviewPass::WriteFieldPrefix(std::string& out, int field) const
{
    if (field == 5 && !(orderFlags_ & 2)) {
        out += 'N';
        return true;
    }
    return false;
}

bool PrintPreviewPass::UsesOwnConsole(bool& flag) const
{
    if (values_[12].empty()) return false;
    flag = values_[12][0] == '1';
    return true;
}

// Besides setting the field, derives what the command can do from the placeholders in its text: %b
// or %e means page ranges, %n copies, %O an output file. These bits are only added here, while
// those of %L and %c are also taken away when the first alternative in field 7 or 6 is missing.
void PrintPreviewPass::SetField(int field, const std::string& text, int section, bool clearStored, std::string* target)
{
    std::string t = text;
    if (field == 5 && !t.empty() && t[0] == 'N') {
        t.erase(0, 1);
        if (!target) orderFlags_ &= ~2;
    }
    TypesetPass::SetField(field, t, section, clearStored, target);
    if (target || field < 0 || field >= 14) return;
    const std::string& v = values_[static_cast<std::size_t>(field)];
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        if (v[i] != '%' || !std::isalpha(static_cast<unsigned char>(v[i + 1]))) continue;
        std::string probe;
        switch (v[i + 1]) {
        case 'b':
        case 'e': capabilities_ |= PassOption::kPageRange; break;
        case 'r': capabilities_ |= PassOption::kReverse; break;
        case 'n': capabilities_ |= PassOption::kCopies; break;
        case 'O': capabilities_ |= PassOption::kOutputFile; break;
        case 'o': capabilities_ |= PassOption::kFilePort; break;
        case 'L':
            if (GetField(probe, 7, 0)) capabilities_ |= PassOption::kLandscape;
            else capabilities_ &= ~PassOption::kLandscape;
            break;
        case 'c':
            if (GetField(probe, 6, 0)) capabilities_ |= PassOption::kCollate;
            else capabilities_ &= ~PassOption::kCollate;
            break;
        default: break;
        }
    }
}

// Works like the formatter's version, on the template in field 3. Field 9 lists the placeholders
// whose blanks are replaced by the separator: with "%v" there and "_" in field 8, the device "My
// Printer" comes out as "My_Printer". Expanding may change the caller's request; without one an
// empty request is used.
int PrintPreviewPass::BuildCommandLine(PassRequest* request, std::string& out)
{
    PassRequest empty;
    PassRequest& r = request ? *request : empty;
    char separator = 0;
    const std::string& blankSet = values_[9];
    if (!values_[8].empty()) {
        separator = values_[8][0];
    } else if (!blankSet.empty()) {
        std::string collected;
        if (blankSet.find("%v") != std::string::npos) collected += r.device;
        if (blankSet.find("%d") != std::string::npos) collected += r.driver;
        if (blankSet.find("%o") != std::string::npos) collected += r.port;
        for (int f = 0; f < 14; ++f) {
            const char letter = PlaceholderLetter(f);
            if (letter && blankSet.find(std::string("%") + letter) != std::string::npos) GetFieldText(collected, f);
        }
        separator = ChooseDelimiter(collected);
    }
    const std::size_t before = out.size();
    Expand(values_[3], r, separator, separator != 0, blankSet, out);
    return static_cast<int>(out.size() - before);
}

// Calls itself for %r, %c and %L, whose alternatives may contain placeholders of their own. The
// inner text is built separately and then added to the current word as one piece, so a later drop
// in that word removes it too.
void PrintPreviewPass::Expand(const std::string& templ, PassRequest& r, char separator, bool blanks, const std::string& blankSet,
                              std::string& out)
{
    WordWriter w{out, {}, false, false};
    auto add = [&](char letter, std::string value) {
        if (blanks && blankSet.find(std::string("%") + letter) != std::string::npos)
            std::replace(value.begin(), value.end(), ' ', separator);
        w.Add(value);
    };
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (w.Take(templ[i])) continue;
        if (i + 1 >= templ.size()) break;
        const char p = templ[++i];
        switch (p) {
        case 'x': add(p, SlashForm(values_[2])); break;
        case 'I':
            if (values_[4].empty()) w.Drop();
            else add(p, SlashForm(values_[4]));
            break;
        case 'v': add(p, r.device); break;
        case 'd': add(p, r.driver); break;
        case 'o':
            if (r.TestOption(PassOption::kOutputFile, 1)) {
                // Moves the wish from output file to file port in the request, since the port text
                // now carries it.
                r.requestedOptions = (r.requestedOptions & ~PassOption::kOutputFile) | PassOption::kFilePort;
                add(p, UiText(4260));
            } else {
                add(p, r.port);
            }
            break;
        case 'O': {
            const std::string file = r.OutputFileText();
            if (file.empty()) w.Drop();
            else add(p, file);
            break;
        }
        case 'f': add(p, r.inputFile.empty() ? std::string("%s") : r.inputFile); break;
        case 'b':
        case 'e':
        case 'i':
            if (r.TestOption(PassOption::kPageRange, 1))
                add(p, std::to_string(p == 'b' ? r.firstPage : p == 'e' ? r.lastPage : r.pageStep));
            else w.Drop();
            break;
        case 'n': add(p, std::to_string(r.copies)); break;
        case 's':
            if (separator) w.Add(separator);
            break;
        case 'X': w.Drop(); break;
        case 'r':
        case 'c':
        case 'L': {
            int field = 5, sub = 1;
            if (p == 'r') {
                const bool wish = (r.requestedOptions & PassOption::kReverse) != 0;
                const bool flag = (orderFlags_ & 2) != 0;
                // The order is already the wanted one, so nothing is added, but the rest of the
                // word stays. Otherwise a wish for reverse takes the first alternative, and a set
                // flag without that wish takes the second.
                if (wish == flag) break;
                sub = wish ? 0 : 1;
            } else if (p == 'c') {
                field = 6;
                sub = r.TestOption(PassOption::kCollate, 1) ? 0 : 1;
            } else {
                field = 7;
                sub = r.TestOption(PassOption::kLandscape, 1) ? 0 : 1;
            }
            const std::string placeholder = std::string("%") + p;
            std::string nested;
            // The check for an open placeholder ends the recursion when an alternative leads back
            // to itself, such as a %c text that contains %c.
            if (IsPlaceholderOpen(placeholder) || !GetField(nested, field, sub) || nested.empty()) {
                w.Drop();
                break;
            }
            PushPlaceholder(placeholder);
            std::string inner;
            Expand(nested, r, separator, blanks, blankSet, inner);
            PopPlaceholder();
            w.Add(inner);
            // Works on the whole word collected so far, not just on the inserted text.
            if (blanks && blankSet.find(placeholder) != std::string::npos) std::replace(w.word.begin(), w.word.end(), ' ', separator);
            break;
        }
        default: w.Add(p);
        }
    }
    // The last word has no blank after it, so it is written here.
    w.End();
}

// Answers null for a kind other than the three.
std::unique_ptr<TypesetPass> MakePass(int kind, int id)
{
    if (kind == kFormatterPass) return std::make_unique<FormatterPass>(id);
    if (kind == kPrintPass || kind == kPreviewPass) return std::make_unique<PrintPreviewPass>(kind, id);
    return nullptr;
}

std::vector<std::string> SplitCommandLine(const std::string& line) { return lw::proc::SplitArguments(line); }

}  // namespace lw::typeset
