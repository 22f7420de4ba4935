/*
 * Walks LaTeX source as a stream of characters and hands the words of its running text to the
 * checker one at a time. Each Step applies the answer to the word last shown, then NextWord scans
 * on from pos_, while SkipCommand, ReadGroup and SkipPast move the same pos_ over what is not
 * text. Brace depth ties a foreign-language argument or a frame caption to the brace that ends it.
 * StartPass must come before the first Step, since it sets the range and the languages. The text
 * is edited in place, so a replacement also moves pos_ and end_.
 */
#include "TexSpellExecutor.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "AsciiText.h"
#include "WordCase.h"

namespace {

// 0xD7 and 0xF7, the multiplication and division signs, lie among the accented Latin letters and
// are left out, so they end a word.
bool IsLetter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
    return (c >= 0x386 && c <= 0x3FF) || (c >= 0x400 && c <= 0x4FF);
}

using asciitext::IsDigit;

// The tie ~ is a blank in LaTeX, so in "the~the" the second word still counts as following the
// first.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'~'; }

// Commands whose (first) braced argument is a name, not running text; the
// paragraphs' own tagged runs ("QTR") name their tag first.
constexpr std::array<std::u16string_view, 25> kNameArguments = {u"QTR",
                                                                u"label",
                                                                u"ref",
                                                                u"eqref",
                                                                u"pageref",
                                                                u"autoref",
                                                                u"cref",
                                                                u"Cref",
                                                                u"cite",
                                                                u"citep",
                                                                u"citet",
                                                                u"nocite",
                                                                u"usepackage",
                                                                u"documentclass",
                                                                u"input",
                                                                u"include",
                                                                u"includegraphics",
                                                                u"url",
                                                                u"bibliography",
                                                                u"bibliographystyle",
                                                                u"end",
                                                                u"hyperref",
                                                                u"href",
                                                                u"setlength",
                                                                u"newcommand"};

// Environments whose body is mathematics.
constexpr std::array<std::u16string_view, 10> kMathEnvironments = {u"equation",    u"equation*", u"align",     u"align*", u"math",
                                                                   u"displaymath", u"eqnarray",  u"eqnarray*", u"gather", u"multline"};

template <std::size_t N> bool Among(const std::array<std::u16string_view, N>& names, const std::u16string& name)
{
    return std::find(names.begin(), names.end(), std::u16string_view(name)) != names.end();
}

}  // namespace

// text_ refers to the caller's string, which must outlive the executor. A start beyond the end is
// pulled back to it, which leaves the first range empty.
TexSpellExecutor::TexSpellExecutor(std::u16string& text, SpellChecker& checker, std::size_t start)
    : text_(text), checker_(checker), start_(std::min(start, text.size()))
{}

void TexSpellExecutor::StartPass(SpellWordRecord& record)
{
    pos_ = start_;
    end_ = text_.size();
    wrapped_ = false;
    language_ = startLanguage_ = checker_.CurrentLanguage();
    groupLanguages_.clear();
    depth_ = 0;
    afterWord_ = false;
    record.status = SpellWordRecord::kNone;
}

void TexSpellExecutor::EndPass(SpellWordRecord& record) { record.finalCount = 0; }

// Changes are taken back newest first. Each stored offset was right just after its own change, so
// it is right again once the later ones are undone.
bool TexSpellExecutor::Undo()
{
    if (undo_.empty()) return false;
    const Change change = undo_.back();
    undo_.pop_back();
    text_.replace(change.offset, change.after.size(), change.before);
    return true;
}

void TexSpellExecutor::Step(int action, SpellWordRecord& record)
{
    // The shown length includes a period taken with the word, so the replacement has to bring its
    // own. Clearing the length afterwards keeps a second action 1 from replacing again.
    if (action == 1 && shownLength_ > 0) {
        const std::u16string before = text_.substr(shownOffset_, shownLength_);
        text_.replace(shownOffset_, shownLength_, record.replacement);
        undo_.push_back({shownOffset_, before, record.replacement});
        pos_ = shownOffset_ + record.replacement.size();
        // The range end moves with the text behind the word: with end_ at 100, a 5-character word
        // replaced by 7 characters gives 102.
        if (end_ >= shownOffset_ + shownLength_) end_ = end_ - shownLength_ + record.replacement.size();
        shownLength_ = 0;
    } else if (action == 2 && !wrapped_) {
        // The second range runs from 0 to start_. Replacements of the first range lie at or after
        // start_, so they have not shifted it. Depth and language begin afresh because the scan is
        // back at the top of the text.
        wrapped_ = true;
        end_ = start_;
        pos_ = 0;
        depth_ = 0;
        groupLanguages_.clear();
        language_ = startLanguage_;
        afterWord_ = false;
    }
    record.status = SpellWordRecord::kNone;
    std::size_t offset = 0;
    std::u16string word;
    bool period = false, follows = false;
    while (NextWord(offset, word, period, follows)) {
        // The checker is switched just before a word needs it, not when the command is read. Words
        // whose language cannot be opened are passed over unchecked.
        if (language_ != checker_.CurrentLanguage() && !checker_.UseLanguage(language_)) continue;
        record.word = word;
        record.period = period;
        record.followsWord = follows;
        record.notCheckable = false;
        record.replacement.clear();
        if (checker_.CheckWord(record)) {
            shownOffset_ = offset;
            shownLength_ = word.size();
            return;
        }
    }
    record.status = SpellWordRecord::kNone;
}

// A closing mark that is absent or lies beyond the range leaves pos_ at end_, so unclosed
// mathematics ends the scan of this range.
void TexSpellExecutor::SkipPast(const std::u16string& closing)
{
    const std::size_t at = text_.find(closing, pos_);
    pos_ = at == std::u16string::npos ? end_ : std::min(end_, at + closing.size());
}

// Returns the text between the braces and leaves pos_ behind them: "[x]{a{b}c}" gives "a{b}c". The
// result is empty both for {} and when no group follows; blanks and bracketed arguments have been
// passed even then.
std::u16string TexSpellExecutor::ReadGroup()
{
    while (pos_ < end_ && IsSpace(text_[pos_])) ++pos_;
    while (pos_ < end_ && text_[pos_] == u'[') {  // optional arguments
        const std::size_t close = text_.find(u']', pos_);
        pos_ = close == std::u16string::npos ? end_ : close + 1;
    }
    if (pos_ >= end_ || text_[pos_] != u'{') return std::u16string();
    int depth = 0;
    const std::size_t open = pos_;
    for (; pos_ < end_; ++pos_) {
        // Passing over the character after a backslash keeps \{ and \} out of the brace count.
        if (text_[pos_] == u'\\') {
            ++pos_;
            continue;
        }
        if (text_[pos_] == u'{') ++depth;
        if (text_[pos_] == u'}' && --depth == 0) {
            ++pos_;
            break;
        }
    }
    const std::size_t inner = std::min(pos_, end_) - open;
    return inner >= 2 ? text_.substr(open + 1, inner - 2) : std::u16string();
}

void TexSpellExecutor::UseLanguage(const std::u16string& name)
{
    std::string narrow(name.begin(), name.end());
    int entry = narrow.empty() ? 0 : checker_.LanguageIndex(narrow);
    // The table may spell the name with the other case of its first letter: "german" is tried
    // again as "German". If that fails too, the language stays as it was.
    if (entry == 0 && !narrow.empty()) {
        narrow[0] = static_cast<char>(WordCase::IsLower(name[0]) ? WordCase::ToUpper(name[0]) : WordCase::ToLower(name[0]));
        entry = checker_.LanguageIndex(narrow);
    }
    if (entry != 0) language_ = entry;
}

void TexSpellExecutor::SkipCommand(bool& follows)
{
    ++pos_;  // the backslash
    if (pos_ >= end_) return;
    const char16_t c = text_[pos_];
    if (c == u'(') {
        SkipPast(u"\\)");
        follows = false;
        return;
    }
    if (c == u'[') {
        SkipPast(u"\\]");
        follows = false;
        return;
    }
    if (!IsLetter(c)) {
        ++pos_;
        follows = false;
        return;
    }  // \%, \\, \& ...
    const std::size_t nameStart = pos_;
    while (pos_ < end_ && ((text_[pos_] >= u'a' && text_[pos_] <= u'z') || (text_[pos_] >= u'A' && text_[pos_] <= u'Z'))) ++pos_;
    const std::u16string name = text_.substr(nameStart, pos_ - nameStart);
    follows = false;
    if (name == u"begin") {
        const std::u16string environment = ReadGroup();
        // The search starts behind the \begin group and needs the exact name, so the starred forms
        // have their own entries in the list. Bodies of other environments are read as text.
        if (Among(kMathEnvironments, environment)) SkipPast(u"\\end{" + environment + u"}");
    } else if (name == u"selectlanguage") {
        UseLanguage(ReadGroup());
    } else if (name == u"foreignlanguage") {
        // The language is changed before it is known whether a text argument follows; without one,
        // outer is put back at once.
        const int outer = language_;
        UseLanguage(ReadGroup());
        while (pos_ < end_ && IsSpace(text_[pos_])) ++pos_;
        if (pos_ < end_ && text_[pos_] == u'{') {
            ++pos_;
            ++depth_;
            groupLanguages_.push_back({depth_, outer});
        } else {
            language_ = outer;
        }
    } else if (name == u"FRAME") {
        // A frame's placement and sizes come first, then its caption (the
        // author's words), then its label, file name and its own record of
        // keywords and values: only the caption is running text.
        for (int i = 0; i < 4; ++i) ReadGroup();
        while (pos_ < end_ && IsSpace(text_[pos_])) ++pos_;
        if (pos_ < end_ && text_[pos_] == u'{') {
            ++pos_;
            ++depth_;
            // The caption is left for NextWord to read as text. The brace that closes this depth
            // then makes it drop the three groups behind the caption.
            frameCaptions_.push_back(depth_);
        }
    } else if (Among(kNameArguments, name)) {
        // Just one group is skipped, so the second argument of \href is still checked. For a
        // command not named here only its name is passed, and the argument of \emph{word} is read
        // as text.
        ReadGroup();
    }
}

bool TexSpellExecutor::NextWord(std::size_t& offset, std::u16string& word, bool& period, bool& follows)
{
    // afterWord_ outlives the call, so a repeated word is noticed even when the word before it was
    // handled in an earlier Step.
    follows = afterWord_;
    while (pos_ < end_) {
        const char16_t c = text_[pos_];
        if (c == u'%') {
            const std::size_t eol = text_.find(u'\n', pos_);
            pos_ = eol == std::u16string::npos ? end_ : eol + 1;
            follows = false;
        } else if (c == u'\\') {
            SkipCommand(follows);
        } else if (c == u'$') {
            const bool display = pos_ + 1 < end_ && text_[pos_ + 1] == u'$';
            pos_ += display ? 2 : 1;
            SkipPast(display ? u"$$" : u"$");
            follows = false;
        } else if (c == u'{') {
            ++depth_;
            ++pos_;
        } else if (c == u'}') {
            // This must run before depth_ goes down, because entries carry the depth inside their
            // braces. \foreignlanguage{french}{mot} at depth 0 stores depth 1, and its last brace
            // is met while depth_ is still 1.
            while (!groupLanguages_.empty() && groupLanguages_.back().first == depth_) {
                language_ = groupLanguages_.back().second;
                groupLanguages_.pop_back();
            }
            const bool captionEnds = !frameCaptions_.empty() && frameCaptions_.back() == depth_;
            --depth_;
            ++pos_;
            if (captionEnds) {
                frameCaptions_.pop_back();
                for (int i = 0; i < 3; ++i) ReadGroup();
            }
        } else if (IsLetter(c) || IsDigit(c)) {
            offset = pos_;
            while (pos_ < end_) {
                const char16_t d = text_[pos_];
                // An apostrophe or hyphen belongs to the word only when a letter comes after it:
                // "don't" and "well-known" are single words, while "dogs' " ends before the
                // apostrophe.
                const bool joiner = (d == u'\'' || d == 0x2019 || d == u'-') && pos_ + 1 < end_ && IsLetter(text_[pos_ + 1]) &&
                                    pos_ > offset;
                if (!IsLetter(d) && !IsDigit(d) && !joiner) break;
                ++pos_;
            }
            // The scan does not tell an abbreviation from the end of a sentence; it takes the
            // period along and reports it. "e.g." comes out as two words, "e." and "g.".
            period = pos_ < end_ && text_[pos_] == u'.';
            if (period) ++pos_;
            word = text_.substr(offset, pos_ - offset);
            // A period breaks the chain, so in "end. End" the second word does not count as
            // following the first.
            afterWord_ = !period;
            return true;
        } else {
            // Punctuation between two words also breaks the chain; blanks keep it.
            if (!IsSpace(c)) follows = false;
            ++pos_;
        }
    }
    afterWord_ = false;
    return false;
}
