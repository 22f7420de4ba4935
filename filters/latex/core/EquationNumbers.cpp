#include "EquationNumbers.h"

#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ShortEquations.h"

namespace filtercore {

namespace {

constexpr std::string_view kLevelNames[] = {"chapter", "section", "subsection", "subsubsection"};

int LevelOf(std::string_view name)
{
    for (int i = 0; i < static_cast<int>(std::size(kLevelNames)); ++i)
        if (kLevelNames[i] == name) return i;
    return -1;
}

// The classes whose equations LaTeX numbers within the chapter.
bool HasChapters(std::string_view documentClass)
{
    constexpr std::string_view kClasses[] = {"book",    "report",  "scrbook", "scrreprt",
                                             "memoir",  "amsbook", "extbook", "extreport"};
    for (std::string_view c : kClasses)
        if (c == documentClass) return true;
    return false;
}

std::string_view Trimmed(std::string_view t)
{
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '@'; }

// A brace group from i on (blanks before it skipped): its content and the
// position after it; false when there is none or it does not close.
bool GroupAt(std::string_view text, std::size_t& i, std::string_view& content)
{
    const std::size_t open = SkipBlanks(text, i);
    if (open >= text.size() || text[open] != '{') return false;
    const std::size_t end = BraceGroupEnd(text, open);
    if (end == std::string_view::npos) return false;
    content = text.substr(open + 1, end - open - 2);
    i = end;
    return true;
}

// The integer of a counter command's value argument; false for anything
// TeX alone computes (\value{...}).
bool IntegerOf(std::string_view t, int& value)
{
    t = Trimmed(t);
    if (t.empty()) return false;
    std::size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i == t.size()) return false;
    for (std::size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    value = std::atoi(std::string(t).c_str());
    return true;
}

std::string Letters(int n)
{
    // LaTeX's \alph stops at z; past it the letters repeat rather than fail.
    std::string out;
    while (n > 0) {
        out.insert(out.begin(), static_cast<char>('a' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return out;
}

std::string Capital(int n) { return n <= 0 ? std::string() : std::string(1, static_cast<char>('A' + (n - 1) % 26)); }

bool Numbered(int kind) { return (kind >= 0 && kind <= 5) || kind == 12; }

struct Row {
    std::size_t typeOpen = 0, typeEnd = 0;  // the type group, braces included
    std::size_t tagOpen = 0, tagEnd = 0;    // the tag group, braces included
    char type = '1';
    std::string tag;
    std::string label;
};

}  // namespace

void EquationNumbering::Begin(std::string_view documentClass, std::string_view preamble)
{
    *this = EquationNumbering();
    // "\documentclass[options]{name}": the name is the group's.
    if (const std::size_t at = documentClass.find("documentclass"); at != std::string_view::npos) {
        std::size_t i = SkipBlanks(documentClass, at + 13);
        if (i < documentClass.size() && documentClass[i] == '[') i = documentClass.find(']', i) + 1;
        std::string_view name;
        if (i > 0 && GroupAt(documentClass, i, name)) documentClass = name;
    }
    chapters_ = HasChapters(Trimmed(documentClass));
    if (chapters_) {
        within_ = kChapter;
        withinWhenStarted_ = true;
    }
    ReadCounterCommands(preamble);
}

const std::string* EquationNumbering::LabelNumber(std::string_view key) const
{
    const auto found = labels_.find(Trimmed(key));
    return found == labels_.end() ? nullptr : &found->second;
}

std::string EquationNumbering::LevelText(int level) const
{
    const int top = chapters_ ? kChapter : kSection;
    std::string out;
    for (int i = top; i <= level && i < kLevels; ++i) {
        if (!out.empty()) out += '.';
        out += i == top && appendix_ ? Capital(levels_[i]) : std::to_string(levels_[i]);
    }
    return out;
}

std::string EquationNumbering::TheEquation() const
{
    if (inGroup_) return parent_ + Letters(sub_);
    std::string prefix;
    if (within_ >= 0 && !(withinWhenStarted_ && levels_[within_] == 0)) prefix = LevelText(within_) + ".";
    return prefix + std::to_string(equation_);
}

// What a reference to a row with the author's tag prints: the tag, its
// references to earlier equations as their numbers and its formula signs
// dropped ("\ref{a}$'$" as "1'"); empty (no number of its own to print) when
// it holds markup only TeX sets.
std::string EquationNumbering::PrintedTag(std::string_view tag) const
{
    std::string out;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (tag[i] == '$') continue;
        if (tag.compare(i, 4, "\\ref") == 0 || tag.compare(i, 6, "\\eqref") == 0) {
            std::size_t after = i + (tag[i + 1] == 'r' ? 4 : 6);
            std::string_view key;
            const std::string* number = GroupAt(tag, after, key) ? LabelNumber(key) : nullptr;
            if (!number) return {};
            out += tag[i + 1] == 'r' ? *number : "(" + *number + ")";
            i = after - 1;
            continue;
        }
        if (tag[i] == '\\' || tag[i] == '{' || tag[i] == '}') return {};
        out += tag[i];
    }
    return out;
}

std::string EquationNumbering::NextNumber()
{
    if (inGroup_) ++sub_;
    else ++equation_;
    return TheEquation();
}

void EquationNumbering::StepLevel(int level)
{
    if (level < 0 || level >= kLevels) return;
    ++levels_[level];
    for (int i = level + 1; i < kLevels; ++i) levels_[i] = 0;
    // LaTeX resets what a counter's step resets, down the chain: a new
    // chapter restarts the sections and so the equations within them.
    if (within_ >= level) equation_ = 0;
    // A label after a heading is the heading's.
    current_.clear();
}

void EquationNumbering::OpenGroup(const std::string& label)
{
    inGroup_ = false;
    ++equation_;
    parent_ = TheEquation();
    inGroup_ = true;
    sub_ = 0;
    current_ = parent_;
    Bind(label);
}

void EquationNumbering::Bind(const std::string& key)
{
    const std::string_view k = Trimmed(key);
    if (!k.empty() && !current_.empty()) labels_[std::string(k)] = current_;
}

// A counter command, \numberwithin, \appendix or a group's end at text[i]
// (its backslash); answers where its name ends (what follows is read on).
std::size_t EquationNumbering::ReadCommandAt(std::string_view text, std::size_t i)
{
    std::size_t end = i + 1;
    while (end < text.size() && IsLetter(text[end])) ++end;
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (name.empty()) return std::min(text.size(), i + 2);  // an escaped character ("\\", "\{")
    std::size_t after = end;
    std::string_view counter, value;
    if (name == "appendix") {
        appendix_ = true;
        for (int& l : levels_) l = 0;
        if (within_ >= (chapters_ ? kChapter : kSection)) equation_ = 0;
    } else if (name == "setcounter" || name == "addtocounter") {
        int n = 0;
        if (!GroupAt(text, after, counter) || !GroupAt(text, after, value) || !IntegerOf(value, n)) return end;
        const bool set = name == "setcounter";
        counter = Trimmed(counter);
        if (counter == "equation") {
            int& c = inGroup_ ? sub_ : equation_;
            c = set ? n : c + n;
        } else if (const int level = LevelOf(counter); level >= 0) {
            levels_[level] = set ? n : levels_[level] + n;
        }
    } else if (name == "stepcounter" || name == "refstepcounter") {
        if (GroupAt(text, after, counter) && Trimmed(counter) == "equation") {
            const std::string number = NextNumber();
            if (name == "refstepcounter") current_ = number;
        }
    } else if (name == "numberwithin" || name == "counterwithin" || name == "counterwithout") {
        // \counterwithin* resets without the within counter's number before
        // the equation's; both are taken as the unstarred form here.
        if (after < text.size() && text[after] == '*') ++after;
        after = SkipBlanks(text, after);
        if (after < text.size() && text[after] == '[') {
            after = text.find(']', after);
            if (after == std::string_view::npos) return end;
            ++after;
        }
        if (!GroupAt(text, after, counter) || !GroupAt(text, after, value) || Trimmed(counter) != "equation")
            return end;
        within_ = name == "counterwithout" ? -1 : LevelOf(Trimmed(value));
        withinWhenStarted_ = false;
    } else if (name == "end") {
        if (GroupAt(text, after, counter) && Trimmed(counter) == "subequations") inGroup_ = false;
    }
    return end;
}

void EquationNumbering::ReadCounterCommands(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) i = text[i] == '\\' ? ReadCommandAt(text, i) : i + 1;
}

void EquationNumbering::NumberDisplay(std::string& text, std::size_t at, std::size_t& next)
{
    next = at + 4;
    std::size_t i = next;
    std::string_view kindText, cells, label, group, rows;
    if (!GroupAt(text, i, kindText) || !GroupAt(text, i, cells) || !GroupAt(text, i, label) ||
        !GroupAt(text, i, group) || !GroupAt(text, i, rows)) {
        return;
    }
    const std::size_t displayEnd = i;
    int kind = -1;
    if (!IntegerOf(kindText, kind)) return;
    const std::size_t rowsStart = static_cast<std::size_t>(rows.data() - text.data());

    // The subequations group: "1" its first display, "2" one after it,
    // "3" and "4" the same that also end it; the group's label after a comma.
    const char state = group.empty() ? '0' : group[0];
    const std::size_t comma = group.find(',');
    const std::string groupLabel(comma == std::string_view::npos ? std::string_view() : group.substr(comma + 1));
    if (state == '1' || state == '3' || ((state == '2' || state == '4') && !inGroup_)) OpenGroup(groupLabel);

    std::vector<Row> list;
    for (std::size_t r = 0; r < rows.size();) {
        if (rows[r] == '{') {
            const std::size_t end = BraceGroupEnd(rows, r);
            if (end == std::string_view::npos) break;
            r = end;
            continue;
        }
        if (rows.compare(r, 3, "\\RD") != 0 || (r + 3 < rows.size() && IsLetter(rows[r + 3]))) {
            r += rows[r] == '\\' ? 2 : 1;
            continue;
        }
        std::size_t g = r + 3;
        std::string_view rowCells, type, tag, rowLabel;
        if (!GroupAt(rows, g, rowCells)) break;
        Row row;
        row.typeOpen = SkipBlanks(rows, g);
        if (!GroupAt(rows, g, type)) break;
        row.typeEnd = g;
        row.tagOpen = SkipBlanks(rows, g);
        if (!GroupAt(rows, g, tag)) break;
        row.tagEnd = g;
        if (!GroupAt(rows, g, rowLabel)) break;
        std::string_view spacing;
        GroupAt(rows, g, spacing);
        row.type = Trimmed(type).empty() ? '1' : Trimmed(type)[0];
        // A row of text between the rows (\intertext) has no number.
        if (Trimmed(rowCells).substr(0, 5) != "\\CELL") row.type = '0';
        row.tag = std::string(tag);
        row.label = std::string(rowLabel);
        list.push_back(row);
        r = g;
    }

    // Each numbered row as a tagged one: the number is its tag.
    std::vector<std::pair<std::size_t, std::string>> numbered;  // row index, number
    if (kind == 5) {
        // multline: one number for all its lines, beside the last; a
        // \nonumber on any line takes it away, a \tag on any line is it.
        bool none = false;
        for (const Row& row : list) {
            if (row.type == '0') none = true;
            if (row.type == '2' || row.type == '3') current_ = PrintedTag(row.tag);
        }
        bool tagged = false;
        for (const Row& row : list) tagged = tagged || row.type == '2' || row.type == '3';
        if (!none && !tagged && !list.empty()) {
            current_ = NextNumber();
            numbered.emplace_back(list.size() - 1, current_);
        }
        Bind(std::string(label));
        for (const Row& row : list) Bind(row.label);
    } else {
        for (std::size_t n = 0; n < list.size(); ++n) {
            const Row& row = list[n];
            if (Numbered(kind) && row.type == '1') {
                current_ = NextNumber();
                numbered.emplace_back(n, current_);
            } else if (row.type == '2' || row.type == '3') {
                current_ = PrintedTag(row.tag);
            }
            if (n == 0) Bind(std::string(label));
            Bind(row.label);
        }
        if (list.empty()) Bind(std::string(label));
    }
    if (state == '3' || state == '4') inGroup_ = false;

    // The rewrite, from the last row back so that positions hold.
    std::string rewritten(rows);
    for (auto it = numbered.rbegin(); it != numbered.rend(); ++it) {
        const Row& row = list[it->first];
        rewritten.replace(row.tagOpen, row.tagEnd - row.tagOpen, "{" + it->second + "}");
        rewritten.replace(row.typeOpen, row.typeEnd - row.typeOpen, "{2}");
    }
    text.replace(rowsStart, rows.size(), rewritten);
    next = displayEnd + rewritten.size() - rows.size();
}

void EquationNumbering::NumberToken(std::string& token)
{
    const std::size_t headerEnd = token.find('>');
    if (headerEnd == std::string::npos) return;
    const std::string_view header = std::string_view(token).substr(0, headerEnd);
    if (header.find("tag=\"verbatim") != std::string_view::npos) return;
    const std::size_t tagAt = header.find(" tag=\"");
    if (tagAt != std::string_view::npos) {
        const std::size_t from = tagAt + 6;
        const std::size_t close = header.find('"', from);
        if (close != std::string_view::npos) StepLevel(LevelOf(header.substr(from, close - from)));
    }
    ExpandShortEquations(token);
    bool inMath = false;  // between the dollars of an inline formula
    for (std::size_t i = headerEnd + 1; i < token.size();) {
        if (token[i] != '\\') {
            if (token[i] == '$') inMath = !inMath;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < token.size() && IsLetter(token[end])) ++end;
        const std::string_view name = std::string_view(token).substr(i + 1, end - i - 1);
        if (name == "EQN") {
            std::size_t next = end;
            NumberDisplay(token, i, next);
            i = next;
        } else if (name == "QTO" || name == "theequation") {
            std::size_t after = end;
            std::string_view kept, content;
            if (name == "QTO" && (!GroupAt(token, after, kept) || !GroupAt(token, after, content))) {
                i = end;
                continue;
            }
            std::string replacement;
            if (name == "theequation" || Trimmed(kept) == "theequation") {
                replacement = TheEquation();
            } else if (std::size_t k = 6; Trimmed(kept) == "eqref" && Trimmed(content).substr(0, 6) == "\\eqref") {
                const std::string_view call = Trimmed(content);
                std::string_view key;
                if (!GroupAt(call, k, key) || k != call.size()) {
                    i = end;
                    continue;
                }
                // In a formula, the number as text where it is known by now
                // (the formula's reader knows no reference of the editor's).
                const std::string* number = inMath ? LabelNumber(key) : nullptr;
                if (inMath && !number) {
                    i = end;
                    continue;
                }
                replacement = number ? "\\text{(" + *number + ")}" : "\\QTSN{eqref}{" + std::string(Trimmed(key)) + "}";
            } else {
                i = end;  // the kept command's own text is read on
                continue;
            }
            token.replace(i, after - i, replacement);
            i += replacement.size();
        } else {
            i = ReadCommandAt(token, i);
        }
    }
}

std::vector<NumberedRow> DisplayRowsWithNumbers(std::string_view display)
{
    const std::vector<NumberedRow> whole = {{std::string(display), std::string()}};
    std::size_t i = SkipBlanks(display, 0);
    if (display.compare(i, 4, "\\EQN") != 0) return whole;
    i += 4;
    std::string_view kind, cells, label, group, rows;
    if (!GroupAt(display, i, kind) || !GroupAt(display, i, cells) || !GroupAt(display, i, label) ||
        !GroupAt(display, i, group) || !GroupAt(display, i, rows)) {
        return whole;
    }
    const std::string head = "\\EQN{" + std::string(kind) + "}{" + std::string(cells) + "}{}{}{";
    std::vector<NumberedRow> out;
    bool numbers = false;
    for (std::size_t r = 0; r < rows.size();) {
        if (rows.compare(r, 3, "\\RD") != 0 || (r + 3 < rows.size() && IsLetter(rows[r + 3]))) {
            r += rows[r] == '\\' ? 2 : 1;
            continue;
        }
        std::size_t g = r + 3;
        std::string_view rowCells, type, tag, rowLabel, spacing;
        if (!GroupAt(rows, g, rowCells) || !GroupAt(rows, g, type) || !GroupAt(rows, g, tag) ||
            !GroupAt(rows, g, rowLabel)) {
            return whole;
        }
        GroupAt(rows, g, spacing);
        NumberedRow row;
        row.display = head + "\\RD{" + std::string(rowCells) + "}{0}{}{}{}}";
        type = Trimmed(type);
        if (type == "2") row.number = "(" + std::string(tag) + ")";
        else if (type == "3") row.number = std::string(tag);
        numbers = numbers || !row.number.empty();
        out.push_back(std::move(row));
        r = g;
    }
    return numbers ? out : whole;
}

}  // namespace filtercore
