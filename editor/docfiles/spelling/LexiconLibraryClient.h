// The editor's binding of the spelling lexicon library: loaded at run time,
// its 28 functions bound by ordinal, one language's lexicons set up over
// them (memory pool, phonetic module, word cache, core lexicon, the
// language's lexicons, the user's word list, a search path over all of
// them, verification and correction contexts), and words checked,
// corrected and kept in the user's list in UTF-16.
//
// The editing layer's pass names its narrow view of a lexicon library
// LexiconLibrary; this binding is the concrete one, hence its own name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynlib/DynLib.h"


class LexiconLibraryClient {
public:
    LexiconLibraryClient();
    ~LexiconLibraryClient();
    LexiconLibraryClient(const LexiconLibraryClient&) = delete;
    LexiconLibraryClient& operator=(const LexiconLibraryClient&) = delete;

    // Loads the library (alert 5152 with the path when it cannot) and binds
    // ordinals 1 to 28; false when loading failed or an ordinal is missing
    // (silently; the caller unloads).
    bool Load(const std::string& path);
    // Closes the language, drops the bindings, frees the library.
    void Unload();
    // 3 when the library is loaded, else 0.
    int IsLoaded() const { return module_ ? 3 : 0; }

    // 0 on success or when the language is the one already open; else the
    // failing step 1 to 7 (pool, phonetic module, cache, core lexicon, first
    // lexicon, user word list, search path and contexts).
    int OpenLanguage(int language, const std::string& folder, const std::string& phonetic, const std::string& core,
                     const std::vector<std::string>& lexicons, const std::string& userList);
    void CloseLanguage();
    int Language() const;

    // 1 known, 2 unknown, 3 cannot be put in the library's character set.
    int CheckWord(const std::u16string& word);
    // The library's proposals, the first letter upper case when the word's is.
    int Suggest(const std::u16string& word, std::vector<std::u16string>& out);
    void RewindUserWords();
    bool NextUserWord(std::u16string& word);
    bool AddUserWord(const std::u16string& word);
    bool DeleteUserWord(const std::u16string& word);
    // The copyright text of a lexicon file (string 5236 with the path when it
    // gives none); true when the text is not empty.
    bool CopyrightText(const std::string& folder, const std::string& file, std::string& out);

    // The conversions with the open language: 0 done, a positive number when
    // the word cannot be converted, -1 for an empty word.
    int ToEngineText(const std::u16string& word, std::string& out) const;
    void FromEngineText(const std::string& text, std::u16string& out) const;

private:
    struct State;
    bool BindOrdinals();

    lwp::LibraryHandle module_ = nullptr;
    std::unique_ptr<State> state_;
};
