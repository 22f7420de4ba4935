// Shared pieces of the document file tests: a scratch folder holding the
// test screen-tag file, settings in memory, the latex filter loaded from
// the build, and documents opened through the document file object.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "DocumentFileObject.h"
#include "FilterLibrary.h"
#include "TagPropertyStore.h"
#include "TagStoreHost.h"
#include "store/PagedStore.h"
#include "store/TableCursor.h"

namespace docfiletest {

namespace fs = std::filesystem;

inline const fs::path kTestData = LW_TESTDATA_DIR;
inline const std::string kLatexLibrary = std::string(LW_RUNTIME_DIR) + "/latex.so";

// Binary mode keeps the bytes as they are on disk, line ends included. A file that cannot be
// opened reads as an empty string, so a caller that must tell missing from empty has to check for
// the file itself.
inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that is flushed and closed at the end of the statement, so a read that
// follows sees the complete bytes. Existing content is replaced.
inline void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }

inline std::vector<fs::path> Documents(const fs::path& folder)
{
    std::vector<fs::path> found;
    // Without this check the directory iterator would throw for a missing folder; here the caller
    // gets an empty list.
    if (!fs::is_directory(folder)) return found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tex") found.push_back(entry.path());
    // Directory iteration has no fixed order, so sorting makes runs over the documents repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// Takes over as the application's alert sink for its lifetime and records the alerts shown. Nested
// instances must end in reverse order, because each puts back the sink it found.
class Alerts : public AppAlertSink {
public:
    Alerts() : previous_(SetAppAlertSink(this)) {}
    ~Alerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString& text) override
    {
        ids.push_back(id);
        texts.push_back(text.str());
        return answer;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    bool Saw(unsigned id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

    std::vector<unsigned> ids;
    std::vector<std::string> texts;
    int answer = AlertAnswer::kNo;

private:
    // Declared last so that the vectors and the answer are already constructed when the
    // initializer installs this object as the sink.
    AppAlertSink* previous_;
};

class FolderSettings : public TagStoreSettings {
public:
    TextString StyleFolder() override { return folder; }
    void SectionValues(int, std::vector<std::pair<TextString, TextString>>& out) override { out.clear(); }
    bool WriteSectionValue(int, const TextString&, const TextString&) override { return true; }
    TextString folder;
};

// One open document: its tag store, its filter and the object.
struct OpenDocument {
    // Members are destroyed in reverse order: the file object goes first, while the filter and the
    // tag store it was given as raw pointers still exist. Keep this order.
    std::unique_ptr<TagPropertyStore> tags;
    std::unique_ptr<FilterLibrary> filter;
    std::unique_ptr<DocumentFileObject> file;
    bool loaded = false;
    // The object's own address serves as the identity passed to OpenPart. It stays the same
    // because Open creates the struct on the heap and hands over only the pointer.
    const void* identity() const { return this; }
};

class DocumentFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the six X characters in place, hence a mutable
        // string instead of a literal.
        std::string pattern = (fs::temp_directory_path() / "lwdocfileXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::copy_file(kTestData / "docfile" / "lumenwrite.cst", dir / "lumenwrite.cst");
        // The style folder is the scratch folder itself, which is why the screen-tag file is
        // copied there first.
        settings.folder = TextString(dir.string().c_str());
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Owner rights are restored first, since a test may have taken them away and removal would
        // then fail. The error code overloads keep cleanup from throwing.
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }

    FileSpec Spec(const fs::path& path) const { return FileSpec(TextString(path.string().c_str())); }
    fs::path Companion(const fs::path& document, const char* extension) const
    {
        fs::path p = document;
        p.replace_extension(extension);
        return p;
    }

    // Opens a document as the document class does: the two companions
    // beside it, the working database in the scratch folder.
    std::unique_ptr<OpenDocument> Open(const fs::path& document, const char* workName = "work.dbf", KeyedTableStore* shared = nullptr)
    {
        // A result is returned even on failure, so callers test the loaded flag and not the
        // pointer.
        auto open = std::make_unique<OpenDocument>();
        open->tags = std::make_unique<TagPropertyStore>(TagStoreServices{&settings, nullptr});
        open->filter = std::make_unique<FilterLibrary>(FileSpec(TextString(kLatexLibrary.c_str())));
        open->file = std::make_unique<DocumentFileObject>(pages, shared, false, nullptr);
        open->loaded = open->file->Load(Spec(dir / workName), Spec(Companion(document, ".lwd")), Spec(Companion(document, ".lwb")),
                                        Spec(document), open->filter.get(), open->tags.get());
        // The part is opened only after a successful load, and the flag then takes the result of
        // this second step, so true means both succeeded.
        if (open->loaded) open->loaded = open->file->OpenPart(open->identity(), open->tags.get(), 0);
        return open;
    }

    // The records of a part as strings, in order.
    static std::vector<std::string> Records(DocumentFileObject& file, const char* part)
    {
        std::vector<std::string> records;
        TableCursor* cursor = file.FindPart(part);
        // An unknown part gives an empty list, the same result as a part without records.
        if (!cursor) return records;
        ElementRef ref;
        ref.Attach(cursor, 0, nullptr);
        ByteBuffer buffer;
        for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
            const std::uint32_t n = ref.ReadInto(buffer);
            // The length comes from ReadInto, so a record containing zero bytes is copied whole.
            // The fallback literal keeps a null pointer away from the string constructor.
            records.emplace_back(buffer.GetData() ? buffer.GetData() : "", n);
        }
        return records;
    }

    fs::path dir;
    FolderSettings settings;
    // Documents opened through Open are made on this one store. It outlives documents held in a
    // test body's local variables, because fixture members are destroyed after the body ends.
    PagedStore pages;
};

}  // namespace docfiletest
