// Commands through the templates of the command table, and the
// pass-through translators of data lines, literal blocks and comments.
#include <algorithm>
#include <ctime>

#include "AuthorTex.h"
#include "ClassCodeEvaluator.h"
#include "DocumentMacros.h"
#include "Translator.h"

namespace webemit {

using writerframe::CommandRecord;
using writerframe::OutputText;

namespace {

const writerframe::CommandTranslation& ForMode(const CommandRecord& r, int mode)
{
    return r.translations[static_cast<std::size_t>(std::clamp(mode, 0, 2))];
}

bool IsPass(const std::string& t) { return t == "PASS"; }

std::string Trimmed(std::string_view t)
{
    const std::size_t b = t.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const std::size_t e = t.find_last_not_of(" \t\r\n");
    return std::string(t.substr(b, e - b + 1));
}

}  // namespace

std::string TodayText()
{
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return std::string();
    return std::string(kMonths[local.tm_mon % 12]) + " " + std::to_string(local.tm_mday) + ", " + std::to_string(local.tm_year + 1900);
}

void Translator::TranslateCommand(std::string_view command, const OutputText* const* args, int count)
{
    // The typeset document shows the day it is typeset; the page the day
    // it is made.
    if (command == "\\today") {
        current_->Write(TodayText());
        return;
    }
    if (WritePageListCommand(command, args, count)) return;
    // A class's own \author (\title, \date) that prints words at its call
    // (the names in the margin) shows them where the call stands; one that
    // keeps them for \maketitle, as the kernel's does, leaves them to the
    // title block.
    // (The reader gives the command's optional argument first: with one,
    // the class's meaning is not asked.)
    const OutputText* const named = count >= 1 ? args[count - 1] : nullptr;
    const bool plain = count == 1 || (count == 2 && args[0] && Trimmed(args[0]->text).empty());
    if (named && plain && st_.documentCode != nullptr && command.size() > 1 &&
        filtercore::ClassCodeEvaluator::KeptForTitle(command.substr(1))) {
        // What stands before and after the argument is translated as any
        // TeX; a font command around the argument (the text on both sides
        // unbalanced) leaves the table's line.
        const auto around = filtercore::PrintedAroundArgument(st_.documentCode->Evaluator(), command.substr(1));
        const auto balanced = [](const std::string& text) {
            int depth = 0;
            for (std::size_t i = 0; i < text.size() && depth >= 0; ++i) {
                if (text[i] == '\\') ++i;
                else if (text[i] == '{') ++depth;
                else if (text[i] == '}') --depth;
            }
            return depth == 0;
        };
        if (around && balanced(around->first) && balanced(around->second)) {
            const std::string before = TranslateLatex(around->first, false);
            const std::string after = TranslateLatex(around->second, false);
            current_->Write("<span class=\"QTO:" + std::string(command.substr(1)) + "\">" + before);
            current_->Append(*named);
            current_->Write(after + "</span>");
            return;
        }
    }
    // A counter the text changes is changed for the class's and packages'
    // calls after it (and \the of the document's own counters).
    if (st_.documentCode != nullptr && command.size() > 1 && command != "\\newcounter" &&
        filtercore::ClassCodeEvaluator::ChangesCounter(command.substr(1))) {
        std::string call(command);
        for (int i = 0; i < count && args[i]; ++i) call += "{" + args[i]->text + "}";
        filtercore::PrintClassCalls(call, st_.documentCode->Evaluator(), [](std::string_view, bool) { return false; });
    }
    const CommandRecord* record = Command(command);
    const OutputText empty;
    const OutputText& first = count > 0 && args[0] ? *args[0] : empty;
    // The reader writes a character of a verbatim block that TeX treats
    // specially as a symbol command (\TEXTsymbol{\backslash}): the block
    // shows the character itself.
    if (command == "\\TEXTsymbol" && count == 1 && Mode() != 1) {
        static constexpr std::pair<std::string_view, std::string_view> kCharacters[] = {
            {"\\backslash", "\\"}, {"\\textbackslash", "\\"}, {"\\textasciitilde", "~"}, {"\\textasciicircum", "^"},
            {"\\textbar", "|"},    {"\\vert", "|"},           {"\\textless", "&lt;"},    {"\\textgreater", "&gt;"}};
        const std::string name = Trimmed(first.text);
        for (const auto& [symbol, character] : kCharacters)
            if (name == symbol) {
                current_->Write(character);
                return;
            }
    }
    if (!record && command.substr(0, 3) == "\\QT") {
        const std::size_t open = command.find('{', 3);
        const std::size_t close = open == std::string_view::npos ? open : command.find('}', open);
        if (close != std::string_view::npos) {
            const std::string name = Trimmed(command.substr(open + 1, close - open - 1));
            if (Tags().count(name) || BuiltinTags().count(name)) {
                const TagEntry& e = Entry(name);
                current_->Write(ElementStart(e));
                current_->Append(first);
                current_->Write(ParagraphEnd(e));
            } else {
                current_->Write("<span class=\"" + ClassFromName(name) + "\">");
                current_->Append(first);
                current_->Write("</span>");
            }
            return;
        }
        record = Command("\\QTR{UNKNOWN}");
    }
    if (!record) {
        // A command the table does not know: in text its arguments' text
        // alone; elsewhere it is written through.
        AppendControlSequence(command);
        for (int i = 0; i < count; ++i) {
            if (!args[i]) continue;
            if (Mode() == 0) current_->Append(*args[i]);
            else WriteBracedArgument(*args[i]);
        }
        return;
    }
    const CommandRecord* firstRecord = record;
    std::string key(command);
    for (int i = 0; i < count && args[i]; ++i) {
        const std::string& raw = args[i]->text;
        if (i < writerframe::kMaxCommandParameters && record->optional[static_cast<std::size_t>(i)]) {
            if (!raw.empty()) key += "[" + raw + "]";
        } else {
            key += "{" + raw + "}";
        }
        const CommandRecord* refined = Command(key);
        if (!refined) break;
        record = refined;
    }
    const writerframe::CommandTranslation& block = ForMode(*record, Mode());
    if (IsPass(block.text)) {
        current_->Write(command);
        for (int i = 0; i < count && args[i]; ++i) {
            if (i < writerframe::kMaxCommandParameters && firstRecord->optional[static_cast<std::size_t>(i)])
                WriteOptionalArgument(*args[i]);
            else WriteBracedArgument(*args[i]);
        }
        return;
    }
    if (block.breakBefore) writerframe::ForceLineBreak();
    ExpandTemplate(block.text, args, count);
    if (block.breakAfter) writerframe::ForceLineBreak();
}

void Translator::TranslateOperator(std::string_view name, const OutputText& limits, const OutputText& scripts)
{
    const CommandRecord* record = Command(name);
    if (!record) return;
    const std::string& t = ForMode(*record, Mode()).text;
    if (IsPass(t)) return;
    const OutputText* args[2] = {&limits, &scripts};
    ExpandTemplate(t, args, 2);
}

namespace {

// Whether the template's text written so far ends inside a quoted value
// of a tag's attribute (<a href="#).
bool InsideAttribute(std::string_view written)
{
    const std::size_t open = written.rfind('<');
    if (open == std::string_view::npos || written.find('>', open) != std::string_view::npos) return false;
    return std::count(written.begin() + static_cast<std::ptrdiff_t>(open), written.end(), '"') % 2 == 1;
}

// An argument's raw text as an attribute's value: a label written with
// commands the page translated (\ref{\name{a}{b}}) holds tags, which would
// end the value; its words are what is left, blanks as in an anchor's id.
std::string AttributeText(std::string_view raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '<') {
            const std::size_t close = raw.find('>', i);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (raw[i] == '"') {
            text += "&quot;";
        } else if (raw[i] == '>') {
            text += "&gt;";
        } else {
            text += raw[i];
        }
    }
    return HtmlId(text);
}

}  // namespace

void Translator::ExpandTemplate(std::string_view t, const OutputText* const* args, int count)
{
    if (!t.empty() && t.front() == '@') t.remove_prefix(1);
    // The template's own text so far, to tell where an argument lands.
    std::string written;
    for (;;) {
        const std::size_t d = t.find_first_of("#$@^");
        if (d == std::string_view::npos || d + 1 >= t.size()) break;
        written.append(t.substr(0, d));
        const char sign = t[d];
        if (sign == '@') {
            current_->Write(t.substr(0, d));
            t.remove_prefix(d + 1);
            continue;
        }
        const char digit = t[d + 1];
        const int n = digit - '0';
        // A reference past the arguments given is dropped.
        if (digit < '1' || digit > '9') {
            current_->Write(t.substr(0, d + 1));
            t.remove_prefix(d + 1);
            continue;
        }
        current_->Write(t.substr(0, d));
        t.remove_prefix(d + 2);
        if (n > count || !args[n - 1]) continue;
        if (sign == '#') {
            current_->Append(*args[n - 1]);
        } else if (sign == '^') {
            // What a reference to the label prints: its equation's number,
            // else what the class's or a package's label of that name
            // prints (the .aux of TeX's earlier run), else (a section's
            // label) the label as it stands.
            const std::string* number = st_.equationNumbers.LabelNumber(args[n - 1]->text);
            // A key the page's text translated (full_one: its "_" read as
            // a subscript, left out of the anchor's name) is the label that
            // holds such signs and whose anchor it names.
            if (!number) {
                const std::string id = AttributeText(args[n - 1]->text);
                for (const auto& [key, text] : st_.equationNumbers.Labels()) {
                    std::string plain = key;
                    std::erase_if(plain, [](char c) { return c == '_' || c == '^' || c == '{' || c == '}'; });
                    if (!id.empty() && plain != key && HtmlId(plain) == id) {
                        number = &text;
                        break;
                    }
                }
            }
            const std::optional<std::string> set = number || st_.documentCode == nullptr ? std::nullopt
                                                                                         : st_.documentCode->LabelText(args[n - 1]->text);
            current_->Write(number ? EscapeHtml(*number) : set ? EscapeHtml(*set) : args[n - 1]->text);
        } else if (!args[n - 1]->text.empty()) {
            current_->Write(InsideAttribute(written) ? AttributeText(args[n - 1]->text) : args[n - 1]->text);
        }
    }
    current_->Write(t);
}

void Translator::WriteDataLine(std::string_view text)
{
    current_->Write(text);
    current_->Write("\n");
    writerframe::ForceLineBreak();
}

void Translator::WriteLiteral(std::string_view text)
{
    std::string t(text);
    for (const std::string_view marker : {std::string_view("%LITERAL"), std::string_view("ENDLITERAL")})
        for (std::size_t at; (at = t.find(marker)) != std::string::npos;) t.erase(at, marker.size());
    current_->Write(t);
}

void Translator::WriteCommentText(std::string_view text)
{
    if (!text.empty()) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    writerframe::ForceLineBreak();
    // The comment's text is shown as text, never read as markup.
    current_->Write(EscapeHtml(std::string(text)));
    writerframe::ForceLineBreak();
}

void Translator::WriteCommentLines(std::string_view written, bool joins)
{
    // The lines as the author wrote them, without the editor's markup.
    const std::string authored = filtercore::AuthorTex(written);
    std::string_view text = authored;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text.empty()) return;
    if (joins && text.find('\n') == std::string_view::npos) {
        // No line end around it: a line end would be a blank between the words.
        current_->Write("<!-- ZKSCOMMENTLINE: ");
        for (char c : text)
            if (c != '\r') current_->WriteChar(c);
        current_->Write(" -->");
        return;
    }
    writerframe::ForceLineBreak();
    std::size_t from = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', from);
        const std::string_view line = text.substr(from, lf == std::string_view::npos ? lf : lf - from);
        current_->Write("<!-- ZKSCOMMENTLINE: ");
        for (char c : line)
            if (c != '\r') current_->WriteChar(c);
        current_->Write(" -->");
        writerframe::ForceLineBreak();
        if (lf == std::string_view::npos) break;
        from = lf + 1;
    }
}

}  // namespace webemit
