// The spell-check pass over a document's LaTeX text: words of the running
// text in order, never inside mathematics, command names, comments or the
// arguments that hold labels, keys, file names or environment names; the
// language follows the document's \selectlanguage{...} and
// \foreignlanguage{...}{...}. Accepted corrections replace only the word
// and are kept on an undo list.
#pragma once

#include <string>
#include <vector>

#include "SpellChecker.h"

class TexSpellExecutor : public SpellPassExecutor {
public:
    // The text is the document's source; start is where the pass begins
    // (mode 2 goes on at the start when the author agrees). The checker
    // selects the language named by the document (the language table's
    // field 1, first letter in either case).
    TexSpellExecutor(std::u16string& text, SpellChecker& checker, std::size_t start = 0);

    void StartPass(SpellWordRecord& record) override;
    void Step(int action, SpellWordRecord& record) override;
    void EndPass(SpellWordRecord& record) override;

    // Puts back the last replaced word; false when there is none.
    bool Undo();
    std::size_t UndoCount() const { return undo_.size(); }
    // Where the word last shown stands in the text (length 0 once changed).
    std::size_t ShownOffset() const { return shownOffset_; }
    std::size_t ShownLength() const { return shownLength_; }

private:
    struct Change {
        std::size_t offset;
        std::u16string before;
        std::u16string after;
    };
    // The next word from pos_ on (before end_): its offset and text, with a
    // period that follows it; follows: only spaces since the word before.
    bool NextWord(std::size_t& offset, std::u16string& word, bool& period, bool& follows);
    void SkipCommand(bool& follows);
    void SkipGroup();
    void SkipPast(const std::u16string& closing);
    std::u16string ReadGroup();
    void UseLanguage(const std::u16string& name);

    std::u16string& text_;
    SpellChecker& checker_;
    std::size_t start_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t shownOffset_ = 0;
    std::size_t shownLength_ = 0;
    bool wrapped_ = false;
    int language_ = 0;
    int startLanguage_ = 0;
    bool afterWord_ = false;
    std::vector<std::pair<int, int>> groupLanguages_;  // brace depth, language to restore
    std::vector<int> frameCaptions_;  // brace depths of open frame captions
    int depth_ = 0;
    std::vector<Change> undo_;
};
