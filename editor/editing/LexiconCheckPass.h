// The view's lexicon pass: the check-pass driver with a lexicon library,
// the languages' code pages and character sets, the set-up of a language's
// lexicons, word checks and suggestions, the user's word list and a dump
// of the lexicon settings. Wide texts travel to and from the lexicon
// library as byte buffers of 16-bit characters, high byte first
// (UnicodeBuffer).
//
// The spelling service's lexicon library and the settings of the
// spelling languages belong to the document layer; this pass reaches them
// through LexiconLibrary, a loader installed by the application
// (Services().lexiconLoader), and LexiconEntrySettings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EditorServices.h"
#include "LexiconStages.h"
#include "ByteBuffer.h"
#include "TextString.h"

namespace UnicodeBuffer {
// Reads at most max characters (pairs of bytes, high byte first); the count.
int ReadWide(const ByteBuffer& buffer, std::u16string& out, int max);
// Empties the buffer and appends each character.
void FromWide(const char16_t* chars, int count, ByteBuffer& buffer);
// Drops trailing zero characters from a buffer of more than one byte.
void TrimTrailingZeros(ByteBuffer& buffer);
void AppendWide(ByteBuffer& buffer, char16_t ch);
}  // namespace UnicodeBuffer

// The spelling languages' entry texts (languages 1 to 28, fields 1 to 8).
class LexiconEntrySettings {
public:
    virtual ~LexiconEntrySettings();
    virtual bool GetToolEntrySetting(int language, int field, TextString& out) = 0;
};

// The lexicon library as the pass uses it. Words are in the language's
// code page.
class LexiconLibrary {
public:
    virtual ~LexiconLibrary();
    virtual bool IsLoaded() = 0;
    // lexiconstage::kOpened (also for the language already set up), else
    // the stage that failed.
    virtual int OpenLanguage(int language, const TextString& folder, const TextString& phonetic, const TextString& core,
                             const std::vector<TextString>& lexicons, const TextString& userList) = 0;
    // The value of an entry key for a lexicon file.
    virtual bool Value(const TextString& file, const TextString& key, TextString& out) = 0;
    virtual bool IsWord(const std::string& word) = 0;
    virtual int Correct(const std::string& word, bool upperFirst, std::vector<std::string>& out) = 0;
    virtual bool ClamAdd(const std::string& word) = 0;
    virtual bool ClamDelete(const std::string& word) = 0;
    virtual void ClamRewind() = 0;
    virtual bool ClamNext(std::string& word) = 0;
};

// The code page of a lexicon language (the words the pass hands over).
int LexiconCodePage(int language);

// Loads the library at a path; null when it cannot.

// The driver's part the pass uses: the current language, the folder text,
// and the entry lists (texts 7 keys and 8 labels) of a language.
class CheckPassDriver {
public:
    CheckPassDriver(LexiconEntrySettings* settings, const TextString& folder);
    virtual ~CheckPassDriver();

    // Alert 5005 for a language outside 1-28; whether text 7 is present.
    virtual bool BeginEntryLists(int language);
    virtual bool NextEntry(TextString& key, TextString& label);
    virtual void EndEntryLists();
    virtual int LibraryState() = 0;
    virtual int CheckWord(const std::u16string& word) = 0;

    std::uint16_t Language() const { return language_; }
    void SetLanguage(std::uint16_t language) { language_ = language; }
    const TextString& Folder() const { return folder_; }

protected:
    bool Entry(int language, int field, TextString& out) const;

private:
    LexiconEntrySettings* settings_;
    TextString folder_;
    std::uint16_t language_ = 0;
    std::string keys_;
    std::string labels_;
};

class LexiconCheckPass : public CheckPassDriver {
public:
    static constexpr std::uint16_t kNotLoaded = 0xCCCC;

    LexiconCheckPass(LexiconEntrySettings* settings, const TextString& folder);
    ~LexiconCheckPass() override;

    // 3 when the library is loaded, else 0.
    int LibraryState() override;
    // 0 known, 1 unknown, 3 cannot be put in the library's form.
    int CheckWord(const std::u16string& word) override;
    int Suggest(const std::u16string& word, std::uint32_t flags, ByteBuffer& out);
    int ListWords(ByteBuffer& buffer);
    bool AddWord(const std::u16string& word);
    bool AddWordBuffer(const ByteBuffer& buffer);
    bool RemoveWord(const std::u16string& word);
    bool RemoveWordBuffer(const ByteBuffer& buffer);
    void Reserved1() {}
    void Reserved2() {}
    bool OpenLanguage(int language);
    // 1 loaded, else 2.
    int IsLoaded() const;
    void DumpSettings(TextString& text);
    int CharSetOf() const;
    int CodePageOf() const;

    bool Load(std::uint16_t wanted);
    std::uint16_t State() const { return state_; }

private:
    // The word in the language's code page; false when it has characters
    // the code page lacks.
    bool ToLibraryForm(const std::u16string& word, std::string& out) const;
    std::u16string FromLibraryForm(const std::string& word) const;

    std::unique_ptr<LexiconLibrary> lexicon_;
    std::uint16_t state_ = kNotLoaded;
};
