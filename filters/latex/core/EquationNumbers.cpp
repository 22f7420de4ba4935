#include "EquationNumbers.h"

#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ShortEquations.h"
#include "AsciiText.h"

namespace filtercore {

namespace {

constexpr std::string_view kLevelNames[] = {"chapter", "section", "subsection", "subsubsection", "paragraph", "subparagraph"};

int LevelOf(std::string_view name)
{
    for (int i = 0; i < static_cast<int>(std::size(kLevelNames)); ++i)
        if (kLevelNames[i] == name) return i;
    return -1;
}

// The classes whose equations LaTeX numbers within the chapter.
bool HasChapters(std::string_view documentClass)
{
    constexpr std::string_view kClasses[] = {"book", "report", "scrbook", "scrreprt", "memoir", "amsbook", "extbook", "extreport"};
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

using asciitext::IsCommandLetter;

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

std::string Roman(int n)
{
    constexpr std::pair<int, std::string_view> kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                            {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                            {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string out;
    for (const auto& [value, digits] : kDigits)
        for (; n >= value; n -= value) out += digits;
    return out;
}

// The environments a paragraph token's header names (et="..."), outermost first.
std::vector<std::string> HeaderEnvironments(std::string_view header)
{
    std::vector<std::string> out;
    constexpr std::string_view kMark = " et=\"";
    for (std::size_t at = header.find(kMark); at != std::string_view::npos; at = header.find(kMark, at + 1)) {
        const std::size_t from = at + kMark.size();
        const std::size_t close = header.find('"', from);
        if (close == std::string_view::npos) break;
        out.emplace_back(header.substr(from, close - from));
    }
    return out;
}

bool Numbered(int kind) { return (kind >= 0 && kind <= 5) || kind == 12; }

struct Row {
    std::size_t typeOpen = 0, typeEnd = 0;  // the type group, braces included
    std::size_t tagOpen = 0, tagEnd = 0;  // the tag group, braces included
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
    // The classes with chapters number headings down to the subsection
    // (amsbook down to the subsubsection, as the articles).
    numberedDepth_ = chapters_ && Trimmed(documentClass) != "amsbook" ? kSubsection : kSubsubsection;
    for (const char* name : {"figure", "table", "footnote"}) {
        Counter& c = counters_[name];
        if (!chapters_) continue;
        // "Figure 2.1" in the second chapter, "Figure 1" before the
        // first; a footnote's number starts again in each chapter.
        c.within = kChapter;
        c.whenStarted = true;
        c.prefix = std::string_view(name) != "footnote";
    }
    ReadCounterCommands(preamble);
}

const std::string* EquationNumbering::LabelNumber(std::string_view key) const
{
    const auto found = labels_.find(Trimmed(key));
    return found == labels_.end() ? nullptr : &found->second;
}

const std::string* EquationNumbering::LabelTitle(std::string_view key) const
{
    const auto found = titles_.find(Trimmed(key));
    return found == titles_.end() ? nullptr : &found->second;
}

std::string EquationNumbering::CaptionNumber(bool table, int nth) const
{
    const std::vector<std::string>& list = table ? tableNumbers_ : figureNumbers_;
    return nth >= 1 && nth <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(nth - 1)] : std::string();
}

std::string EquationNumbering::HeadingNumber(std::string_view tag, int nth, bool& appendix) const
{
    appendix = false;
    const int level = LevelOf(tag);
    if (level < 0 || nth < 1 || nth > static_cast<int>(headings_[level].size())) return {};
    appendix = headings_[level][static_cast<std::size_t>(nth - 1)].second;
    return headings_[level][static_cast<std::size_t>(nth - 1)].first;
}

EquationNumbering::Counter* EquationNumbering::FindCounter(std::string_view name)
{
    const auto found = counters_.find(Trimmed(name));
    return found == counters_.end() ? nullptr : &found->second;
}

std::string EquationNumbering::CounterText(const Counter& c) const
{
    std::string prefix;
    if (c.within >= 0 && c.prefix && !(c.whenStarted && levels_[c.within] == 0)) prefix = LevelText(c.within);
    return prefix.empty() ? std::to_string(c.value) : prefix + "." + std::to_string(c.value);
}

std::string EquationNumbering::StepCounter(Counter& c)
{
    ++c.value;
    return CounterText(c);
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

bool EquationNumbering::StepLevel(int level)
{
    // A heading deeper than the class numbers steps nothing: a label after
    // it is still the one before it.
    if (level < 0 || level >= kLevels || level > numberedDepth_) return false;
    ++levels_[level];
    for (int i = level + 1; i < kLevels; ++i) levels_[i] = 0;
    // LaTeX resets what a counter's step resets, down the chain: a new
    // chapter restarts the sections and so the equations within them.
    if (within_ >= level) equation_ = 0;
    for (auto& [name, c] : counters_)
        if (c.within >= level) c.value = 0;
    // A label after a heading is the heading's.
    current_ = LevelText(level);
    return true;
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
    if (!k.empty() && !headingTitle_.empty() && scopes_.empty()) titles_[std::string(k)] = headingTitle_;
}

// A counter command, \numberwithin, \appendix or a group's end at text[i]
// (its backslash); answers where its name ends (what follows is read on).
std::size_t EquationNumbering::ReadCommandAt(std::string_view text, std::size_t i)
{
    std::size_t end = i + 1;
    while (end < text.size() && IsCommandLetter(text[end])) ++end;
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
        } else if (counter == "secnumdepth") {
            numberedDepth_ = set ? n : numberedDepth_ + n;
        } else if (Counter* c = FindCounter(counter)) {
            c->value = set ? n : c->value + n;
        }
    } else if (name == "stepcounter" || name == "refstepcounter") {
        if (!GroupAt(text, after, counter)) return end;
        std::string number;
        if (Trimmed(counter) == "equation") number = NextNumber();
        else if (Counter* c = FindCounter(counter)) number = StepCounter(*c);
        if (name == "refstepcounter" && !number.empty()) current_ = number;
    } else if (name == "newtheorem") {
        ReadNewTheorem(text, after);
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
        const bool starred = after > end;
        if (!GroupAt(text, after, counter) || !GroupAt(text, after, value)) return end;
        const int level = name == "counterwithout" ? -1 : LevelOf(Trimmed(value));
        if (Trimmed(counter) == "equation") {
            within_ = level;
            withinWhenStarted_ = false;
        } else if (Counter* c = FindCounter(counter)) {
            c->within = level;
            c->whenStarted = false;
            c->prefix = !starred;
        }
    } else if (name == "end") {
        if (GroupAt(text, after, counter) && Trimmed(counter) == "subequations") inGroup_ = false;
    }
    return end;
}

// \newtheorem{name}{Title}, \newtheorem{name}[shared]{Title} or
// \newtheorem{name}{Title}[within] (after its name); the starred form
// numbers nothing.
void EquationNumbering::ReadNewTheorem(std::string_view text, std::size_t& after)
{
    if (after < text.size() && text[after] == '*') return;
    std::string_view declared, shared, title, within;
    if (!GroupAt(text, after, declared)) return;
    const auto optional = [&](std::string_view& inside) {
        const std::size_t open = SkipBlanks(text, after);
        if (open >= text.size() || text[open] != '[') return;
        const std::size_t close = text.find(']', open);
        if (close == std::string_view::npos) return;
        inside = text.substr(open + 1, close - open - 1);
        after = close + 1;
    };
    optional(shared);
    if (!GroupAt(text, after, title)) return;
    if (shared.empty()) optional(within);
    const std::string name(Trimmed(declared));
    if (name.empty()) return;
    if (!Trimmed(shared).empty()) {
        const auto counter = theorems_.find(Trimmed(shared));
        theorems_[name] = counter == theorems_.end() ? std::string(Trimmed(shared)) : counter->second;
        return;
    }
    Counter& c = counters_[name];
    c = Counter();
    c.within = LevelOf(Trimmed(within));
    theorems_[name] = name;
}

void EquationNumbering::EnterEnvironments(std::vector<std::string> environments)
{
    std::size_t common = 0;
    while (common < environments_.size() && common < environments.size() && environments_[common] == environments[common]) ++common;
    while (environments_.size() > common) {
        current_ = labelsBefore_.back();
        labelsBefore_.pop_back();
        environments_.pop_back();
    }
    for (std::size_t k = common; k < environments.size(); ++k) {
        labelsBefore_.push_back(current_);
        environments_.push_back(environments[k]);
    }
}

// A list item's marks (\QIT{...}): a new theorem of a declared
// environment, or an item of an enumerate list, is numbered.
void EquationNumbering::NumberItem(std::string_view item)
{
    if (environments_.empty()) return;
    const std::string& environment = environments_.back();
    if (const auto theorem = theorems_.find(environment); theorem != theorems_.end()) {
        if (Counter* c = FindCounter(theorem->second)) theoremNumber_ = current_ = StepCounter(*c);
        return;
    }
    if (environment != "enumerate") return;
    const int depth = static_cast<int>(std::count(environments_.begin(), environments_.end(), "enumerate"));
    const std::size_t mark = item.rfind("\\QL");
    // "\\QLS{label}": a line of a list (L), the first of a new list (S).
    if (depth < 1 || depth > 4 || mark == std::string_view::npos || mark + 4 > item.size()) return;
    std::size_t after = mark + 4;
    std::string_view label;
    if (!GroupAt(item, after, label)) return;
    int* counter = items_ + depth - 1;
    if (item[mark + 3] == 'S') {
        *counter = 0;
        customItems_[depth - 1] = customPending_ == depth;
        customPending_ = 0;
    }
    for (int d = depth; d < 4; ++d) items_[d] = 0;
    // An item with its own label ("\item[x]") is not counted.
    if (!Trimmed(label).empty()) return;
    ++*counter;
    // A list that sets its own labels refers to them, not to these.
    if (customItems_[depth - 1]) {
        current_.clear();
        return;
    }
    // What \ref prints of an enumerate item: "2", "2a", "2(a)i", "2(a)iA".
    std::string text = std::to_string(items_[0]);
    if (depth >= 2) text += depth == 2 ? Letters(items_[1]) : "(" + Letters(items_[1]) + ")";
    if (depth >= 3) text += Roman(items_[2]);
    if (depth >= 4) text += Capital(items_[3]);
    current_ = text;
}

// A frame (\FRAME{placement}...{caption}{label}...{paragraphs}) at token[at]:
// a float of figures or tables with a caption takes its number; a label in
// it refers to that number until its end.
std::size_t EquationNumbering::NumberFloat(const std::string& token, std::size_t at, std::size_t nameEnd)
{
    std::size_t i = nameEnd;
    std::string_view group[8];
    for (std::string_view& g : group)
        if (!GroupAt(token, i, g)) return nameEnd;
    (void)at;
    const std::size_t x = group[0].rfind('x');
    const char kind = x == std::string_view::npos || x + 1 >= group[0].size() ? ' ' : group[0][x + 1];
    if ((kind != 'F' && kind != 'T') || Trimmed(group[4]).empty()) return nameEnd;
    const bool table = kind == 'T';
    Counter* c = FindCounter(table ? "table" : "figure");
    if (!c) return nameEnd;
    const std::string number = StepCounter(*c);
    (table ? tableNumbers_ : figureNumbers_).push_back(number);
    scopes_.push_back({token.size() - i, current_});
    current_ = number;
    return nameEnd;
}

// A note (\FOOTNOTE[n]{b}{paragraphs}; "m" a mark alone, "t" a text alone):
// a note with its text steps the footnote counter (or takes n), and a label
// in its text refers to its number.
std::size_t EquationNumbering::NumberNote(const std::string& token, std::size_t at, std::size_t nameEnd)
{
    (void)at;
    std::size_t i = SkipBlanks(token, nameEnd);
    int given = -1;
    if (i < token.size() && token[i] == '[') {
        const std::size_t close = token.find(']', i);
        if (close == std::string::npos) return nameEnd;
        if (!IntegerOf(std::string_view(token).substr(i + 1, close - i - 1), given)) given = -1;
        i = close + 1;
    }
    std::string_view kind, text;
    if (!GroupAt(token, i, kind)) return nameEnd;
    Counter* c = FindCounter("footnote");
    if (!c || Trimmed(kind) == "t") return nameEnd;
    if (given >= 0) c->value = given;
    else ++c->value;
    if (Trimmed(kind) != "b" || !GroupAt(token, i, text)) return nameEnd;
    scopes_.push_back({token.size() - i, current_});
    current_ = CounterText(*c);
    return nameEnd;
}

void EquationNumbering::ReadCounterCommands(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) i = text[i] == '\\' ? ReadCommandAt(text, i) : i + 1;
}

void EquationNumbering::NumberDisplay(std::string& text, std::size_t at, std::size_t& next)
{
    next = at + 4;
    // A display that cannot be read keeps its place in the list, with no
    // numbers.
    displayNumbers_.emplace_back();
    std::size_t i = next;
    std::string_view kindText, cells, label, group, rows;
    if (!GroupAt(text, i, kindText) || !GroupAt(text, i, cells) || !GroupAt(text, i, label) || !GroupAt(text, i, group) ||
        !GroupAt(text, i, rows)) {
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
        if (rows.compare(r, 3, "\\RD") != 0 || (r + 3 < rows.size() && IsCommandLetter(rows[r + 3]))) {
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

    std::vector<std::string>& shown = displayNumbers_.back();
    shown.assign(list.size(), std::string());
    for (const auto& [row, number] : numbered) shown[row] = number;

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

// The commands NumberToken (and what it calls) acts on; a command added
// there belongs here too.
bool EquationNumbering::ReadsToken(std::string_view token)
{
    static constexpr std::string_view kCommands[] = {"EQN",        "QTSN",         "Qlb",           "Qlt",           "Qlx",
                                                     "QIT",        "FRAME",        "FOOTNOTE",      "QTO",           "theequation",
                                                     "appendix",   "setcounter",   "addtocounter",  "stepcounter",   "refstepcounter",
                                                     "newtheorem", "numberwithin", "counterwithin", "counterwithout"};
    if (token.find("subequations") != std::string_view::npos) return true;
    for (std::size_t at = token.find('\\'); at != std::string_view::npos; at = token.find('\\', at + 1)) {
        std::size_t end = at + 1;
        while (end < token.size() && asciitext::IsCommandLetter(token[end])) ++end;
        const std::string_view name = token.substr(at + 1, end - at - 1);
        for (std::string_view command : kCommands)
            if (name == command) return true;
    }
    return false;
}

void EquationNumbering::NumberToken(std::string& token)
{
    displayNumbers_.clear();
    theoremNumber_.clear();
    const std::size_t headerEnd = token.find('>');
    if (headerEnd == std::string::npos) return;
    const std::string_view header = std::string_view(token).substr(0, headerEnd);
    // An environment that has ended takes the labels its numbers bound with it.
    EnterEnvironments(HeaderEnvironments(header));
    if (header.find("tag=\"verbatim") != std::string_view::npos) return;
    const std::size_t tagAt = header.find(" tag=\"");
    if (tagAt != std::string_view::npos) {
        const std::size_t from = tagAt + 6;
        const std::size_t close = header.find('"', from);
        const int level = close == std::string_view::npos ? -1 : LevelOf(header.substr(from, close - from));
        if (level >= 0) {
            const bool numbered = StepLevel(level) && !current_.empty();
            headings_[level].emplace_back(numbered ? current_ : std::string(), appendix_);
            // The heading's text without its labels is what \nameref prints.
            std::string title(Trimmed(std::string_view(token).substr(headerEnd + 1)));
            for (const std::string_view label : {std::string_view("\\QTSN{label}{"), std::string_view("\\label{")}) {
                for (std::size_t at; (at = title.find(label)) != std::string::npos;) {
                    const std::size_t close = title.find('}', at + label.size());
                    title.erase(at, close == std::string::npos ? std::string::npos : close + 1 - at);
                }
            }
            headingTitle_ = std::string(Trimmed(title));
        }
    }
    // The options of an enumerate list that begins next ("[label=(\alph*)]").
    if (const std::string_view body = Trimmed(std::string_view(token).substr(headerEnd + 1));
        !environments_.empty() && environments_.back() == "enumerate" && body.size() >= 2 && body.front() == '[' && body.back() == ']' &&
        body.find("\\QIT") == std::string_view::npos) {
        customPending_ = static_cast<int>(std::count(environments_.begin(), environments_.end(), "enumerate"));
    }
    ExpandShortEquations(token);
    scopes_.clear();
    bool inMath = false;  // between the dollars of an inline formula
    for (std::size_t i = headerEnd + 1; i < token.size();) {
        // A float or a note read to its end: the label before it again.
        while (!scopes_.empty() && i >= token.size() - scopes_.back().fromEnd) {
            current_ = scopes_.back().saved;
            scopes_.pop_back();
        }
        if (token[i] != '\\') {
            if (token[i] == '$') inMath = !inMath;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < token.size() && IsCommandLetter(token[end])) ++end;
        const std::string_view name = std::string_view(token).substr(i + 1, end - i - 1);
        if (name == "EQN") {
            // A display is a group: after it, a label refers to what it did
            // before it (to the group's number in a subequations group).
            const std::string before = current_;
            std::size_t next = end;
            NumberDisplay(token, i, next);
            current_ = inGroup_ ? parent_ : before;
            i = next;
        } else if (name == "QTSN" || name == "Qlb" || name == "Qlt" || name == "Qlx") {
            std::size_t after = end;
            std::string_view kind, key;
            if (name == "QTSN" && (!GroupAt(token, after, kind) || Trimmed(kind) != "label")) {
                i = end;
                continue;
            }
            if (GroupAt(token, after, key)) {
                Bind(std::string(key));
                i = after;
            } else {
                i = end;
            }
        } else if (name == "QIT") {
            std::size_t after = end;
            std::string_view item;
            if (GroupAt(token, after, item)) NumberItem(item);
            i = end;
        } else if (name == "FRAME") {
            i = NumberFloat(token, i, end);
        } else if (name == "FOOTNOTE") {
            i = NumberNote(token, i, end);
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
    for (; !scopes_.empty(); scopes_.pop_back()) current_ = scopes_.back().saved;
}

std::vector<NumberedRow> DisplayRowsWithNumbers(std::string_view display)
{
    const std::vector<NumberedRow> whole = {{std::string(display), std::string()}};
    std::size_t i = SkipBlanks(display, 0);
    if (display.compare(i, 4, "\\EQN") != 0) return whole;
    i += 4;
    std::string_view kind, cells, label, group, rows;
    if (!GroupAt(display, i, kind) || !GroupAt(display, i, cells) || !GroupAt(display, i, label) || !GroupAt(display, i, group) ||
        !GroupAt(display, i, rows)) {
        return whole;
    }
    const std::string head = "\\EQN{" + std::string(kind) + "}{" + std::string(cells) + "}{}{}{";
    std::vector<NumberedRow> out;
    bool numbers = false;
    for (std::size_t r = 0; r < rows.size();) {
        if (rows.compare(r, 3, "\\RD") != 0 || (r + 3 < rows.size() && IsCommandLetter(rows[r + 3]))) {
            r += rows[r] == '\\' ? 2 : 1;
            continue;
        }
        std::size_t g = r + 3;
        std::string_view rowCells, type, tag, rowLabel, spacing;
        if (!GroupAt(rows, g, rowCells) || !GroupAt(rows, g, type) || !GroupAt(rows, g, tag) || !GroupAt(rows, g, rowLabel)) {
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
