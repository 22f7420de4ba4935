// The round trip of a document through the document file object: opened
// through the import, saved through the filter, the saved file opened and
// saved again. Shared by the CTest tests; the program's docroundtrip
// (tools/roundtrip.sh) takes its checks.
//
// What it checks:
//  1. every word of the source body is in the saved file;
//  2. the saved file opens into as many paragraphs, with the same words;
//  3. saving the reopened document gives the same bytes again.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DocumentFileObject.h"
#include "FilterLibrary.h"
#include "RoundTrip.h"
#include "TagPropertyStore.h"
#include "TagStoreHost.h"
#include "store/PagedStore.h"
#include "store/TableCursor.h"

namespace docroundtrip {

namespace fs = std::filesystem;

class StyleSettings : public TagStoreSettings {
public:
    explicit StyleSettings(const std::string& folder) : folder_(folder.c_str()) {}
    TextString StyleFolder() override { return folder_; }
    void SectionValues(int, std::vector<std::pair<TextString, TextString>>& out) override { out.clear(); }
    bool WriteSectionValue(int, const TextString&, const TextString&) override { return true; }

private:
    TextString folder_;
};

inline FileSpec Spec(const fs::path& path) { return FileSpec(TextString(path.string().c_str())); }

// One document opened through the import; work names its files in the
// scratch folder (working database and companions).
struct Opened {
    std::unique_ptr<TagPropertyStore> tags;
    std::unique_ptr<FilterLibrary> filter;
    std::unique_ptr<DocumentFileObject> file;
    bool ok = false;
};

inline std::unique_ptr<Opened> Open(PagedStore& pages, TagStoreSettings& settings, const std::string& library, const fs::path& document,
                                    const fs::path& folder, const std::string& work)
{
    auto open = std::make_unique<Opened>();
    open->tags = std::make_unique<TagPropertyStore>(TagStoreServices{&settings, nullptr});
    open->filter = std::make_unique<FilterLibrary>(Spec(library));
    open->file = std::make_unique<DocumentFileObject>(pages, nullptr, false, nullptr);
    open->ok = open->filter->IsLoaded() &&
               open->file->Load(Spec(folder / (work + ".dbf")), Spec(folder / (work + ".lwd")), Spec(folder / (work + ".lwb")),
                                Spec(document), open->filter.get(), open->tags.get()) &&
               open->file->OpenPart(open.get(), open->tags.get(), 0);
    return open;
}

// The paragraphs of "Abstract" then "MAIN", as token texts.
inline std::vector<std::string> Paragraphs(DocumentFileObject& file)
{
    std::vector<std::string> all;
    for (const char* name : {"Abstract", "MAIN"}) {
        TableCursor* part = file.FindPart(name);
        if (!part) continue;
        ElementRef ref;
        ref.Attach(part, 0, nullptr);
        ByteBuffer buffer;
        for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
            const std::uint32_t n = file.ParagraphToken(ref, buffer);
            std::string text(buffer.GetData() ? buffer.GetData() : "", n);
            while (!text.empty() && text.back() == '\0') text.pop_back();
            all.push_back(std::move(text));
        }
    }
    return all;
}

inline bool SaveTo(Opened& open, const std::string& library, const fs::path& target)
{
    int value = 0;
    return open.file->Save(Spec(target), FileSpec(), FileSpec(), Spec(library), 0, DocumentFileObject::kSaveAlways, &value, TextString());
}

using Outcome = roundtrip::Outcome;

// Check 1: every word of the source's body is in the saved text.
inline void CheckWordsKept(const fs::path& source, const std::string& savedText, Outcome& outcome)
{
    std::vector<std::string> missing;
    for (const std::string& word : roundtrip::BodyWords(roundtrip::ReadAll(source)))
        if (savedText.find(word) == std::string::npos) missing.push_back(word);
    outcome.wordsKept = missing.empty();
    if (!missing.empty()) outcome.detail += std::to_string(missing.size()) + " words missing (" + missing.front() + "); ";
}

// Check 2: the reopened document has as many paragraphs, with the same words.
inline void CompareParagraphs(const std::vector<std::string>& first, const std::vector<std::string>& second, Outcome& outcome)
{
    // The first paragraph that differs is named too: with a count that
    // changed, it is where the paragraphs start to merge or split.
    outcome.sameParagraphs = first.size() == second.size();
    if (!outcome.sameParagraphs)
        outcome.detail += std::to_string(first.size()) + " paragraphs became " + std::to_string(second.size()) + "; ";
    for (std::size_t i = 0; i < first.size() && i < second.size(); ++i) {
        if (roundtrip::ParagraphWords(first[i]) != roundtrip::ParagraphWords(second[i])) {
            outcome.sameParagraphs = false;
            outcome.detail += "paragraph " + std::to_string(i + 1) + " changed its text; ";
            if (std::getenv("LW_ROUNDTRIP_SHOW"))
                std::fprintf(stderr, "--- first:\n%s\n--- second:\n%s\n", first[i].c_str(), second[i].c_str());
            return;
        }
    }
}

inline Outcome Run(PagedStore& pages, TagStoreSettings& settings, const std::string& library, const fs::path& source,
                   const fs::path& folder)
{
    return roundtrip::BesideOwnStyles(source, folder, [&](const fs::path& savedFolder) {
        Outcome outcome;
        const std::string stem = source.stem().string();
        const fs::path saved = savedFolder / (stem + ".saved.tex");
        const fs::path again = savedFolder / (stem + ".again.tex");
        std::vector<std::string> first;
        {
            auto open = Open(pages, settings, library, source, folder, stem + ".first");
            if (!open->ok) {
                outcome.detail = "does not open";
                return outcome;
            }
            outcome.read = true;
            first = Paragraphs(*open->file);
            if (!SaveTo(*open, library, saved)) {
                outcome.detail = "save failed";
                return outcome;
            }
        }
        const std::string savedText = roundtrip::ReadAll(saved);
        CheckWordsKept(source, savedText, outcome);

        auto reopened = Open(pages, settings, library, saved, folder, stem + ".second");
        if (!reopened->ok) {
            outcome.detail += "saved file does not open";
            return outcome;
        }
        CompareParagraphs(first, Paragraphs(*reopened->file), outcome);
        const bool savedAgain = SaveTo(*reopened, library, again);
        outcome.stable = savedAgain && roundtrip::ReadAll(again) == savedText;
        if (!outcome.stable) outcome.detail += savedAgain ? "second save differs" : "second save failed";
        return outcome;
    });
}

}  // namespace docroundtrip
