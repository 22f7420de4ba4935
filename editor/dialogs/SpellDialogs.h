// The windows of the spelling check: the start dialog (scope, languages,
// options, information), the dialog shown for each questioned word, and
// the three small dialogs the start dialog opens.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/res/Resources.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class SpellChecker;
class SpellSettings;
struct SpellWordRecord;

// Shown for each word the check questions. Its result is the author's
// answer (SpellChecker::Answer: 1 change everywhere, 2 change here, 3
// ignore everywhere, 4 leave, 5 add to the user's list; 0 stops the run).
class CSpellWordDlg : public QDialog {
public:
    // `checker` gives the suggestions (none when null). A repeated word
    // gets no suggestions: the label says so. With `confirm`, a change is
    // confirmed by alert 5055 first.
    CSpellWordDlg(QWidget* parent, lwp::ModuleHandle templates, SpellWordRecord& record, SpellChecker* checker, bool confirm = false);

    QLineEdit* Word() const { return word_; }
    QListWidget* Suggestions() const { return suggestions_; }
    QPushButton* Button(unsigned id) const;

    // The buttons' actions (the window's signals call them).
    void Change(int result);
    void TextEdited();
    void SuggestionChosen();
    // Every ending keeps the window's place for the next word.
    void done(int result) override;

private:
    SpellWordRecord& record_;
    SpellChecker* checker_;
    bool confirm_;
    bool noSuggestions_;
    QLineEdit* word_ = nullptr;
    QListWidget* suggestions_ = nullptr;
};

// Bits 0 to 2 of the spelling options as three check boxes.
class CSpellFlagsDlg : public QDialog {
public:
    CSpellFlagsDlg(QWidget* parent, lwp::ModuleHandle templates, std::uint16_t flags);
    std::uint16_t Flags() const { return flags_; }
    void accept() override;

private:
    std::uint16_t flags_;
};

// The current (default) language and the document's, chosen by name from
// the entries of the language table that have one.
class CSpellLanguageDlg : public QDialog {
public:
    CSpellLanguageDlg(QWidget* parent, lwp::ModuleHandle templates, const std::vector<std::string>& names, const std::string& current,
                      const std::string& document);
    const std::string& Current() const { return current_; }
    const std::string& Document() const { return document_; }
    QListWidget* List(unsigned id) const;
    void accept() override;

private:
    std::string current_, document_;
};

// A read-only text of the checker (the lexicon's copyright).
class CSpellInfoDlg : public QDialog {
public:
    CSpellInfoDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& text);
    std::string Text() const;
};

// The words the author added for one language: listed, added to and
// deleted from; the changes are queued and reach the checker's list only
// when the author confirms.
class CUserWordsDlg : public QDialog {
public:
    // The longest word the dialog takes.
    static constexpr int kMaxWord = 79;

    // Opens the checker's list of the language (entry 1-28) and shows its
    // words; Ready() is false when the list cannot be opened (the dialog is
    // then not to be shown).
    CUserWordsDlg(QWidget* parent, lwp::ModuleHandle templates, SpellChecker& checker, SpellSettings& settings, int language);
    bool Ready() const { return ready_; }
    QListWidget* List() const { return list_; }
    QLineEdit* Edit() const { return edit_; }
    QPushButton* Button(unsigned id) const;

    // The controls' actions (the window's signals call them).
    void Add();
    void Delete();
    void TextChanged();
    void SelectionChanged();
    // Both end with 1: confirming applies the queued changes, cancelling
    // drops them.
    void accept() override;
    void reject() override;

private:
    struct Change {
        bool add;
        std::u16string word;
    };
    void Apply(bool keep);
    void SetEdit(const QString& text);
    int FindPrefix(const QString& text) const;

    SpellChecker& checker_;
    bool ready_ = false;
    bool guard_ = false;
    bool typing_ = false;
    std::vector<Change> queue_;
    QListWidget* list_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

// The start dialog: the scope (the whole document or from the caret),
// and the buttons that set the languages, the options, show the user's
// words and the lexicon's information before the check starts.
class CSpellCheckDlg : public QDialog {
public:
    // `language` (1-28) and `flags` are changed by the dialog's buttons;
    // `documentLanguage` gets the name chosen for the document (the caller
    // stores it in the document's properties). `userWords` runs the user's
    // word list dialog for a language (none: the button is disabled).
    CSpellCheckDlg(QWidget* parent, lwp::ModuleHandle templates, SpellChecker& checker, SpellSettings& settings, int language,
                   std::uint16_t flags, const std::string& documentLanguage, std::function<bool(int language)> userWords = {});

    int Language() const { return language_; }
    std::uint16_t Flags() const { return flags_; }
    const std::string& DocumentLanguage() const { return documentLanguage_; }
    // 1: from the caret (the check box), 2: the whole document.
    int Scope() const;
    QPushButton* Button(unsigned id) const;
    void accept() override;
    // Every ending keeps the window's place for the next check.
    void done(int result) override;

    // The buttons' actions; the dialogs they open are made by these hooks
    // (tests replace them).
    std::function<int(QDialog&)> runDialog = [](QDialog& d) { return d.exec(); };
    void Languages();
    void UserWords();
    void Options();
    void Information();

private:
    lwp::ModuleHandle templates_;
    SpellChecker& checker_;
    SpellSettings& settings_;
    int language_;
    std::uint16_t flags_;
    std::string documentLanguage_;
    std::function<bool(int)> userWords_;
    QCheckBox* scope_ = nullptr;
};
