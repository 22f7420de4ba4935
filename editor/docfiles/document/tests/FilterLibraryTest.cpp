// The editor's binding of filter libraries: the built latex filter reads a
// real document through it; libraries that lack an entry point are refused
// and unloaded; the records lent to the filter are the object's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>
#include <string>

#include "ByteBuffer.h"
#include "DocumentProperties.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterLibrary.h"
#include "RecordingState.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"

namespace {

FileSpec Spec(const std::string& path) { return FileSpec(TextString(path.c_str())); }

// Whether the library file is mapped into this process.
bool IsMapped(const std::string& path)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(path) != std::string::npos) return true;
    return false;
}

const std::string kLatex = std::string(LW_RUNTIME_DIR) + "/latex.so";
const std::string kSettings = std::string(LW_RUNTIME_DIR) + "/latex.dat";

// One reading pass as the editor runs it: tokens until the end code, then
// the environment definitions when the filter offers them, then the
// document information; the paragraph texts concatenated.
struct ReadResult {
    int paragraphs = 0;
    std::string body;
    std::vector<std::string> environments;
    bool info = false;
    int features = 0;
};

ReadResult ReadDocument(FilterLibrary& filter, const std::string& name, DocumentProperties& properties)
{
    ReadResult result;
    const FileSpec document = Spec(std::string(LW_TESTDATA_DIR) + "/latex/real/" + name);
    if (filter.OpenFile(document, Spec(kSettings), kFilterRead, TextString(), TextString(), TextString()) <= 0) return result;
    for (int guard = 0; guard < 10000; ++guard) {
        TokenRecord* token = filter.GetToken();
        if (token == nullptr || token->code == kTokenEnd || token->code >= kTokenUnreadable) break;
        if (token->code == kTokenEmpty || token->text == nullptr) continue;
        ++result.paragraphs;
        result.body.append(token->text->GetData(), token->text->GetLength());
    }
    if ((filter.Data() & kFilterDataEnvDefinitions) != 0) {
        TextString envName;
        TextString envText;
        int kind = 0;
        std::intptr_t cursor = 0;
        for (int guard = 0; guard < 100 && (cursor = filter.NextEnvTag(cursor, envName, envText, &kind)) != 0; ++guard)
            result.environments.push_back(envName.str());
    }
    FilterInfo* info = nullptr;
    if (filter.GetDocInfo(&info) && info != nullptr) {
        properties.LoadFromFilterInfo(*info);
        result.info = true;
    }
    filter.CloseFile(kFilterRead, &result.features);
    return result;
}

TEST(FilterLibraryTest, ReadsRealDocumentsThroughTheLatexFilter)
{
    FilterLibrary filter(Spec(kLatex));
    ASSERT_TRUE(filter.IsLoaded()) << lwp::LastLibraryError();
    EXPECT_EQ(filter.GetType(), kFilterTypeLatex);

    DocumentProperties properties;
    const ReadResult numbering = ReadDocument(filter, "Formula-numbering.tex", properties);
    EXPECT_GT(numbering.paragraphs, 5);
    EXPECT_NE(numbering.body.find("<p type=\"texpara\""), std::string::npos);
    EXPECT_NE(numbering.body.find("two different formula categories"), std::string::npos);
    ASSERT_TRUE(numbering.info);
    EXPECT_EQ(numbering.features & 1, 1);
    ASSERT_NE(properties.ClassSpec(), nullptr);
    EXPECT_EQ(properties.ClassSpec()->Kind(), DocumentClassSpec::kKindClass);
    EXPECT_EQ(properties.ClassSpec()->Text(2), "scrartcl");
    EXPECT_EQ(properties.ClassSpec()->Text(3), "12pt,fleqn,english");
    EXPECT_NE(properties.ClassSpec()->Text(5).FindText("{amsmath}"), -1);
    EXPECT_TRUE(properties.ClassSpec()->HasHyperref());

    // The same object reads a second document; the theorem-like
    // environments of its head come through the 1000-byte buffers.
    DocumentProperties template_;
    const ReadResult ams = ReadDocument(filter, "amsart-template.tex", template_);
    ASSERT_TRUE(ams.info);
    EXPECT_NE(std::find(ams.environments.begin(), ams.environments.end(), "lemma"), ams.environments.end());
    EXPECT_EQ(template_.ClassSpec()->Text(2), "amsart");
}

TEST(FilterLibraryTest, RefusesAndUnloadsLibrariesThatAreNotWholeFilters)
{
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing ordinal 12", LW_FILTER_NO12},
        {"no ordinal table", LW_NOT_A_FILTER},
        {"no such file", std::string(LW_RUNTIME_DIR) + "/no_such_filter.so"},
    };
    for (const Case& c : cases) {
        FilterLibrary filter(Spec(c.path));
        EXPECT_FALSE(filter.IsLoaded()) << c.what;
        EXPECT_FALSE(IsMapped(c.path)) << c.what << ": still loaded";

        // Every wrapper answers its empty result and calls nothing.
        TextString name("keep");
        TextString text("keep");
        int value = 7;
        FilterInfo* info = nullptr;
        EXPECT_EQ(filter.OpenFile(Spec("/tmp/x.tex"), Spec(kSettings), kFilterRead, TextString(), TextString(), TextString()), 0);
        EXPECT_EQ(filter.PutToken(&filter.TokenBuffer(), 2, 1), 0);
        EXPECT_EQ(filter.CloseFile(kFilterRead, &value), 0);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(filter.Data(), 0u);
        EXPECT_EQ(filter.NextEnvTag(0, name, text, &value), 0);
        EXPECT_EQ(name, "keep");
        EXPECT_EQ(filter.GetType(), 0);
        EXPECT_EQ(filter.GetToken(), nullptr);
        EXPECT_EQ(filter.GetFrontMatter(), nullptr);
        EXPECT_FALSE(filter.GetDocInfo(&info));
        EXPECT_FALSE(filter.PutDocInfo(nullptr));
        filter.ChangeBin(0, 2);
    }
}

TEST(FilterLibraryTest, LendsItsOwnRecordsToEveryOpen)
{
    // A second handle keeps the library (and its recorded state) loaded.
    lwp::LibraryHandle probe = lwp::LoadLibraryPath(LW_RECORDING_FILTER);
    ASSERT_NE(probe, nullptr) << lwp::LastLibraryError();
    auto stateOf = reinterpret_cast<RecordingState* (*)()>(lwp::GetProcByName(probe, "lw_recording_state"));
    ASSERT_NE(stateOf, nullptr);
    RecordingState& state = *stateOf();
    state = RecordingState{};

    {
        FilterLibrary filter(Spec(LW_RECORDING_FILTER));
        ASSERT_TRUE(filter.IsLoaded());
        EXPECT_EQ(filter.GetType(), kFilterTypeHtml);

        filter.Options().settingsByte = 5;
        EXPECT_EQ(filter.OpenFile(Spec("/tmp/a.tex"), Spec(kSettings), kFilterRead, TextString(), TextString(), TextString()), 1);
        filter.Options().settingsByte = 9;
        EXPECT_EQ(filter.OpenFile(Spec("/tmp/b.tex"), Spec(kSettings), kFilterWrite, TextString(), TextString(), TextString()), 1);
        ASSERT_EQ(state.opens, 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(state.options[i], &filter.Options());
            EXPECT_EQ(state.tokenBuffers[i], &filter.TokenBuffer());
        }
        EXPECT_EQ(state.settingsBytes[0], 5);
        EXPECT_EQ(state.settingsBytes[1], 9);
        // The option texts point at strings the object keeps alive.
        filter.ExtraPreamble() = "\\usepackage{amssymb}";
        filter.OpenFile(Spec("/tmp/c.tex"), Spec(kSettings), kFilterWrite, TextString(), TextString(), TextString());
        EXPECT_STREQ(filter.Options().extraPreamble.text, "\\usepackage{amssymb}");
        // By value: the record is packed, its fields unaligned.
        EXPECT_EQ(std::int32_t{filter.Options().extraPreamble.length}, 20);
        EXPECT_EQ(static_cast<void*>(filter.Options().graphicsExport1), &filter.GraphicsExport(0));

        // Both environment buffers hold exactly 1000 characters; the strings
        // take the length of what the filter wrote.
        TextString name;
        TextString text;
        int kind = 0;
        EXPECT_EQ(filter.NextEnvTag(0, name, text, &kind), 1);
        EXPECT_EQ(state.envSize, FilterLibrary::kEnvTagBufferSize);
        EXPECT_EQ(name.GetLength(), 999);
        EXPECT_EQ(text.GetLength(), 999);
        EXPECT_EQ(kind, kEnvKindTheorem);
        EXPECT_EQ(filter.NextEnvTag(1, name, text, &kind), 2);
        EXPECT_EQ(name, "lemma");
        EXPECT_EQ(text, "{Lemma}");
        EXPECT_EQ(filter.NextEnvTag(2, name, text, &kind), 0);

        filter.ChangeBin(0, 2);
        EXPECT_EQ(state.lastBin[0], 0);
        EXPECT_EQ(state.lastBin[1], 2);
        ByteBuffer token("007<p >text");
        EXPECT_EQ(filter.PutToken(&token, 2, 1), 1);
        int value = 0;
        EXPECT_EQ(filter.CloseFile(kFilterWrite, &value), 0);
        EXPECT_EQ(value, 1);
        // Ordinal 11 is bound but nothing calls it.
        EXPECT_EQ(state.calls[11], 0);
    }
    lwp::FreeLibrary(probe);
}

}  // namespace
