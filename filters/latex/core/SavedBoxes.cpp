/*
 * Rewrites a paragraph so that box saves vanish and box uses become the saved TeX, in one pass
 * from left to right. Placed walks the text, copies what it does not recognise, and hands saves
 * and uses to local lambdas that work on boxes_. For the TeX inside a kept \QTO command it calls
 * itself on the same boxes_, so a box saved there serves the text behind it. Since boxes_ outlives
 * the call, paragraphs have to come in document order. An evaluator, when given, hears of saves
 * and uses in that same order.
 */
#include "SavedBoxes.h"

#include <vector>

#include "ClassCodeEvaluator.h"
#include "DocumentMacros.h"
#include "ShortEquations.h"

namespace filtercore {

namespace {

constexpr std::string_view kKept = "\\QTO{";

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The control word whose backslash is at i ("" for none).
std::string_view ControlWord(std::string_view text, std::size_t i)
{
    if (i + 1 >= text.size() || text[i] != '\\') return {};
    std::size_t j = i + 1;
    while (j < text.size() && IsLetter(text[j])) ++j;
    return text.substr(i + 1, j - i - 1);
}

// The first position from i on that is no blank, tab or line end.
std::size_t SkipSpace(std::string_view text, std::size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    return i;
}

// A box register as TeX reads it after \setbox or \box: a number ("1"),
// or a register's name ("\codebox", also in braces as LaTeX's commands
// take it); end: where it ends.
std::optional<std::string> Register(std::string_view text, std::size_t i, std::size_t& end)
{
    i = SkipSpace(text, i);
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Reads at most four digits: "12 x" gives "12", with end on the blank.
        std::size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i < 4) ++j;
        end = j;
        return std::string(text.substr(i, j - i));
    }
    const bool braced = i < text.size() && text[i] == '{';
    const std::size_t at = braced ? SkipSpace(text, i + 1) : i;
    const std::string_view word = ControlWord(text, at);
    // Only a control word is accepted here, so a number in braces gives no register.
    if (word.empty()) return std::nullopt;
    std::size_t j = at + 1 + word.size();
    if (braced) {
        j = SkipSpace(text, j);
        if (j >= text.size() || text[j] != '}') return std::nullopt;
        ++j;
    }
    end = j;
    // The backslash stays in the key: it keeps names apart from numbers in boxes_ and tells use
    // which form to write.
    return "\\" + std::string(word);
}

// The end of the brace groups and bracketed options that follow i
// directly (a command's arguments); i when there are none.
std::size_t ArgumentsEnd(std::string_view text, std::size_t i)
{
    for (;;) {
        if (i < text.size() && text[i] == '{') {
            const std::size_t end = BraceGroupEnd(text, i);
            // An unclosed group ends the arguments; those already passed still count.
            if (end == std::string_view::npos) return i;
            i = end;
        } else if (i < text.size() && text[i] == '[') {
            const std::size_t close = text.find(']', i);
            // The option is closed by the first "]", so one with a brace before it is not taken:
            // that "]" could lie inside a group.
            if (close == std::string_view::npos || text.substr(i, close - i).find('{') != std::string_view::npos) return i;
            i = close + 1;
        } else {
            return i;
        }
    }
}

bool IsUse(std::string_view word)
{
    return word == "box" || word == "copy" || word == "unhbox" || word == "unhcopy" || word == "unvbox" || word == "unvcopy";
}

bool Voids(std::string_view word) { return word == "box" || word == "unhbox" || word == "unvbox"; }

}  // namespace

void SavedBoxes::Place(std::string& text, ClassCodeEvaluator* evaluator)
{
    if (text.find("box") == std::string::npos) return;
    // Placed reads through a view of text and builds its result in a string of its own, so text is
    // overwritten only after the reading is done.
    text = Placed(text, false, evaluator);
}

std::string SavedBoxes::Placed(std::string_view text, bool inKept, ClassCodeEvaluator* evaluator)
{
    // Indexed by positions in this very text; the nested call for a kept command computes its own,
    // as its positions start at 0 again.
    const std::vector<bool> apart = FormulaOrVerbatimBytes(text);
    std::string out;
    out.reserve(text.size());
    // What a use puts in: inside kept TeX the box's own TeX, in the
    // paragraph's text the command kept as the reader keeps it.
    const auto use = [&](const std::string& reg, std::string_view word) {
        // The register must be in boxes_, or find returns end(); callers check with count first.
        Box& box = boxes_.find(reg)->second;
        // A void box prints nothing, yet its use is still taken out of the text. The saved TeX
        // goes out as stored and is not searched for further uses.
        if (!box.tex.empty()) out += inKept ? box.tex : std::string(kKept) + box.command + "}{" + box.tex + "}";
        // The blank after a number ends it for TeX, so digits that come later cannot join it:
        // "\box1 ". A name ends by itself.
        if (evaluator) evaluator->Evaluate("\\" + std::string(word) + (reg[0] == '\\' ? reg : reg + " "));
        // Only the TeX is cleared, the entry stays: a second \box1 then still counts as known and
        // prints nothing instead of staying as written.
        if (Voids(word)) box.tex.clear();
    };
    const auto save = [&](const std::string& reg, Box box) {
        // When the evaluator does not take the \setbox, the box's TeX is handed to it directly.
        // Both calls need box.tex, so they come before the move below.
        if (evaluator && !evaluator->Evaluate("\\setbox" + reg + "=" + box.tex)) evaluator->KeepBox(reg, box.tex);
        boxes_[reg] = std::move(box);
    };
    // The box a \setbox makes: a box command and its group, a command of
    // the document's (\trivtab{a}{b}) with its arguments, or a command the
    // reader kept (\QTO{hbox}{\hbox{...}}).
    const auto made = [&](std::size_t i, std::size_t& end) -> std::optional<Box> {
        i = SkipSpace(text, i);
        if (i < text.size() && text[i] == '=') i = SkipSpace(text, i + 1);
        if (text.compare(i, kKept.size(), kKept) == 0) {
            const std::size_t nameEnd = text.find('}', i + kKept.size());
            if (nameEnd == std::string_view::npos || nameEnd + 1 >= text.size() || text[nameEnd + 1] != '{') return std::nullopt;
            const std::size_t close = BraceGroupEnd(text, nameEnd + 1);
            if (close == std::string_view::npos) return std::nullopt;
            end = close;
            // close is one past the last brace, hence the 3. For \QTO{hbox}{\hbox{A}} at 0,
            // nameEnd is 9 and close 20: the TeX starts at 11 and has 20 - 9 - 3 = 8 characters,
            // \hbox{A}.
            return Box{std::string(text.substr(i + kKept.size(), nameEnd - i - kKept.size())),
                       std::string(text.substr(nameEnd + 2, close - nameEnd - 3))};
        }
        const std::string_view word = ControlWord(text, i);
        if (word.empty() || word == "QTO") return std::nullopt;
        std::size_t j = i + 1 + word.size();
        if (word == "hbox" || word == "vbox" || word == "vtop") {
            // "to 3cm" or "spread 1em" before the group.
            const std::size_t open = text.find('{', j);
            if (open == std::string_view::npos || text.substr(j, open - j).find_first_of("}\\$") != std::string_view::npos)
                return std::nullopt;
            j = open;
        }
        end = ArgumentsEnd(text, j);
        return Box{std::string(word), std::string(text.substr(i, end - i))};
    };
    // \sbox{\name}{text} and \savebox{\name}[width][position]{text}.
    const auto latexSave = [&](std::string_view word, std::size_t after, std::size_t& end) -> bool {
        std::size_t j = 0;
        const std::optional<std::string> reg = Register(text, after, j);
        if (!reg) return false;
        if (word == "savebox") {
            // At most two options, width and position; they are skipped and do not reach the saved
            // box.
            for (int k = 0; k < 2; ++k) {
                const std::size_t o = SkipSpace(text, j);
                if (o >= text.size() || text[o] != '[') break;
                const std::size_t close = text.find(']', o);
                if (close == std::string_view::npos) return false;
                j = close + 1;
            }
        }
        j = SkipSpace(text, j);
        if (j >= text.size() || text[j] != '{') return false;
        const std::size_t close = BraceGroupEnd(text, j);
        if (close == std::string_view::npos) return false;
        // The group is copied with its braces, so \sbox{\a}{Hi} is stored as \hbox{Hi}, just like
        // a \setbox with an \hbox.
        save(*reg, Box{"hbox", "\\hbox" + std::string(text.substr(j, close - j))});
        end = close;
        return true;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\' || apart[i]) {
            out += text[i++];
            continue;
        }
        const std::string_view word = ControlWord(text, i);
        if (word.empty()) {
            // Both characters go out together, so that in "\\box1" the second backslash does not
            // start a \box. A lone backslash at the end is copied alone.
            out.append(text.substr(i, std::min<std::size_t>(2, text.size() - i)));
            i += 2;
            continue;
        }
        const std::size_t after = i + 1 + word.size();
        std::size_t end = 0;
        if (word == "QTO" && after < text.size() && text[after] == '{') {
            const std::size_t nameEnd = text.find('}', after);
            const std::size_t close = nameEnd != std::string_view::npos && nameEnd + 1 < text.size() && text[nameEnd + 1] == '{'
                                          ? BraceGroupEnd(text, nameEnd + 1)
                                          : std::string_view::npos;
            if (close == std::string_view::npos) {
                // Without a complete second group only \QTO itself is copied, and what follows is
                // read as ordinary text.
                out.append(text.substr(i, after - i));
                i = after;
                continue;
            }
            const std::string_view name = text.substr(after + 1, nameEnd - after - 1);
            const std::string_view kept = text.substr(nameEnd + 2, close - nameEnd - 3);
            // The reader keeps \setbox and \box alone: the register and the
            // box follow in the text.
            if (name == "setbox" && kept == "\\setbox") {
                std::size_t j = 0;
                if (const std::optional<std::string> reg = Register(text, close, j))
                    if (const std::optional<Box> box = made(j, end)) {
                        save(*reg, *box);
                        i = end;
                        continue;
                    }
            }
            // Here too the register stands behind the kept command: in \QTO{box}{\box}1 it is read
            // from close on.
            if (IsUse(name) && kept == "\\" + std::string(name)) {
                std::size_t j = 0;
                if (const std::optional<std::string> reg = Register(text, close, j); reg && boxes_.count(*reg) != 0) {
                    use(*reg, name);
                    i = j;
                    continue;
                }
            }
            // A kept command that is one save or one use is that save or
            // use; another's TeX is read for them.
            const std::string placed = Placed(kept, true, evaluator);
            const std::size_t first = kept.find_first_not_of(" \t\r\n");
            const std::string_view keptWord = first == std::string_view::npos ? std::string_view() : ControlWord(kept, first);
            // Blank output also comes from the use of a void box. The test for a control word
            // keeps a \QTO whose own TeX was empty or plain from being dropped.
            if (placed.find_first_not_of(" \t\r\n") == std::string::npos && !keptWord.empty()) {
                i = close;  // a save: it prints nothing
                continue;
            }
            std::size_t useEnd = 0;
            if (placed != kept && (keptWord == "usebox" || IsUse(keptWord)) && name == keptWord &&
                Register(kept, first + 1 + keptWord.size(), useEnd) && SkipSpace(kept, useEnd) == kept.size()) {
                // The box's own command as the reader would have kept it.
                const std::string_view made = ControlWord(placed, 0);
                out += std::string(kKept) + std::string(made) + "}{" + placed + "}";
                i = close;
                continue;
            }
            out.append(text.substr(i, nameEnd + 2 - i));
            out += placed;
            out += '}';
            i = close;
            continue;
        }
        // Each branch below continues only when it succeeds; otherwise control falls to the copy
        // at the loop's end.
        if (word == "setbox") {
            std::size_t j = 0;
            if (const std::optional<std::string> reg = Register(text, after, j))
                if (const std::optional<Box> box = made(j, end)) {
                    save(*reg, *box);
                    i = end;
                    continue;
                }
        } else if (IsUse(word) || word == "usebox") {
            std::size_t j = 0;
            if (const std::optional<std::string> reg = Register(text, after, j); reg && boxes_.count(*reg) != 0) {
                // As \copy, the use leaves the box filled for later ones, and the evaluator is
                // told \copy as well.
                use(*reg, word == "usebox" ? std::string_view("copy") : word);
                i = j;
                continue;
            }
        } else if (word == "sbox" || word == "savebox") {
            if (latexSave(word, after, end)) {
                i = end;
                continue;
            }
        } else if (word == "begin" && text.compare(after, 7, "{lrbox}") == 0) {
            std::size_t j = 0;
            const std::optional<std::string> reg = Register(text, after + 7, j);
            constexpr std::string_view kEnd = "\\end{lrbox}";
            // Without a register or an \end{lrbox}, stop is npos and the \begin is copied as
            // written.
            const std::size_t stop = reg ? text.find(kEnd, j) : std::string_view::npos;
            if (stop != std::string_view::npos) {
                save(*reg, Box{"hbox", "\\hbox{" + std::string(text.substr(j, stop - j)) + "}"});
                i = stop + kEnd.size();
                continue;
            }
        }
        // Copies the command word alone, so its arguments are still searched for saves and uses.
        out.append(text.substr(i, after - i));
        i = after;
    }
    return out;
}

}  // namespace filtercore
