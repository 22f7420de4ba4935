// The lexicon library as the view's lexicon pass sees it, over the
// document layer's client of lexspell.so. The pass hands words over in its
// language's code page; the client takes UTF-16.
#include "ProgramServices.h"

#include <memory>
#include <string>
#include <vector>

#include "LexiconCheckPass.h"
#include "LexiconLibraryClient.h"
#include "platform/codepage/CodePage.h"

namespace {

// Sits between the lexicon pass, which works in byte strings, and the library client, which works
// in UTF-16: words are widened on the way in, and proposals and user words narrowed on the way
// out, both with one shared code page. Load must succeed first; OpenLanguage then sets the code
// page that the later word calls depend on, which is 1252 until then. The loader function at the
// end gives the pass an instance only when its library loaded, and null otherwise.
class ProgramLexicon : public LexiconLibrary {
public:
    bool Load(const TextString& path) { return client_.Load(path.c_str()); }

    // Only state 3 of the client counts as loaded; any other value, nonzero or not, reads as
    // false.
    bool IsLoaded() override { return client_.IsLoaded() == 3; }

    int OpenLanguage(int language, const TextString& folder, const TextString& phonetic, const TextString& core,
                     const std::vector<TextString>& lexicons, const TextString& userList) override
    {
        std::vector<std::string> files;
        for (const TextString& file : lexicons) files.emplace_back(file.c_str());
        // Set before the client opens the language and kept even if that fails, so the conversions
        // follow the language last asked for.
        codePage_ = static_cast<unsigned>(LexiconCodePage(language));
        return client_.OpenLanguage(language, folder.c_str(), phonetic.c_str(), core.c_str(), files, userList.c_str());
    }

    // The library keeps no values of entry keys.
    bool Value(const TextString&, const TextString&, TextString&) override { return false; }

    bool IsWord(const std::string& word) override { return client_.CheckWord(Wide(word)) == 1; }

    int Correct(const std::string& word, bool, std::vector<std::string>& out) override
    {
        out.clear();
        std::vector<std::u16string> proposals;
        client_.Suggest(Wide(word), proposals);
        for (const std::u16string& proposal : proposals) out.push_back(Narrow(proposal));
        return static_cast<int>(out.size());
    }

    bool ClamAdd(const std::string& word) override { return client_.AddUserWord(Wide(word)); }
    bool ClamDelete(const std::string& word) override { return client_.DeleteUserWord(Wide(word)); }
    void ClamRewind() override { client_.RewindUserWords(); }
    bool ClamNext(std::string& word) override
    {
        // The word goes through a local string, so at the end of the list the caller's word stays
        // as it was.
        std::u16string wide;
        if (!client_.NextUserWord(wide)) return false;
        word = Narrow(wide);
        return true;
    }

private:
    std::u16string Wide(const std::string& text) const
    {
        // One unit a byte is room enough, and the extra one keeps the size above 0 for an empty
        // word. A four-letter word in page 1252 gets five units and is cut to four; a failed
        // conversion gives an empty string.
        std::u16string out(text.size() + 1, u'\0');
        const int n = lwp::MultiByteToWide(codePage_, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
        out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return out;
    }
    std::string Narrow(const std::u16string& text) const
    {
        // Two bytes a unit leave room for double-byte code pages.
        std::string out(text.size() * 2 + 1, '\0');
        bool usedDefault = false;
        const int n = lwp::WideToMultiByteBestFit(codePage_, text.data(), static_cast<int>(text.size()), out.data(),
                                                  static_cast<int>(out.size()), &usedDefault);
        out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return out;
    }

    LexiconLibraryClient client_;
    unsigned codePage_ = 1252;
};

std::unique_ptr<LexiconLibrary> LoadProgramLexicon(const TextString& path)
{
    auto lexicon = std::make_unique<ProgramLexicon>();
    if (!lexicon->Load(path)) return nullptr;
    return lexicon;
}

}  // namespace

void InstallLexiconLoader() { Services().lexiconLoader = &LoadProgramLexicon; }
