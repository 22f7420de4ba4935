// Opening a document into its parts through the latex filter, as the
// editor does (tokens stored as records, labels registered, the outline
// indexed), and saving and loading the record database of that document.
//
// The documents are made at start-up from the bodies of the real documents
// in testdata/latex/real, repeated under one head: 5 MB and 200 KB.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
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

namespace {

namespace fs = std::filesystem;

// An absolute path: the filter hands the screen-tag file it finds back as
// the document's own, and a relative one (the source path as the compiler
// saw it, relative to the build folder) is then read as relative to the
// style folder, which the tag store questions and the benchmark declines.
const fs::path kTestData = fs::absolute(LW_TESTDATA_DIR);

// Questions are declined; the last one, or the last warning or error, is
// kept so that a benchmark that stops can say why.
class QuietAlerts : public AppAlertSink {
public:
    int ShowAlert(int type, unsigned id, const TextString& text) override
    {
        if (type != AlertInfo) last = std::to_string(id) + ": " + text.str();
        return AlertAnswer::kNo;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::string last;
};

class StyleSettings : public TagStoreSettings {
public:
    TextString StyleFolder() override { return TextString((kTestData / "docfile").string().c_str()); }
    void SectionValues(int, std::vector<std::pair<TextString, TextString>>& out) override { out.clear(); }
    bool WriteSectionValue(int, const TextString&, const TextString&) override { return true; }
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Body(const std::string& source)
{
    std::size_t begin = source.find("\\begin{document}");
    std::size_t end = source.find("\\end{document}");
    if (begin == std::string::npos) return {};
    begin += 16;
    if (end == std::string::npos || end < begin) end = source.size();
    return source.substr(begin, end - begin);
}

fs::path Scratch(const std::string& name)
{
    return fs::temp_directory_path() / ("lw_docfile_bench_" + std::to_string(getpid()) + "_" + name);
}

fs::path MakeDocument(std::size_t size, const std::string& name)
{
    std::string bodies;
    for (const auto& entry : fs::directory_iterator(kTestData / "latex" / "real"))
        if (entry.path().extension() == ".tex") bodies += Body(ReadAll(entry.path())) + "\n\n";
    std::string document = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n";
    while (document.size() < size) document += "\\section{Part " + std::to_string(document.size()) + "}\n" + bodies;
    document += "\\end{document}\n";
    const fs::path path = Scratch(name);
    std::ofstream(path, std::ios::binary) << document;
    return path;
}

struct Environment {
    QuietAlerts alerts;
    StyleSettings settings;
    PagedStore pages;
    FilterLibrary latex{FileSpec(TextString((std::string(LW_RUNTIME_DIR) + "/latex.so").c_str()))};
    Environment() { SetAppAlertSink(&alerts); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

// Stops the benchmark with the failure and the alert that explains it.
void Fail(benchmark::State& state, const std::string& what)
{
    std::string& last = Env().alerts.last;
    state.SkipWithError((last.empty() ? what : what + " (alert " + last + ")").c_str());
    last.clear();
}

// The files a benchmark makes, removed on every way out, after the
// document objects that still hold them are gone (declared before them).
struct ScratchFiles {
    std::vector<fs::path> paths;
    ~ScratchFiles()
    {
        std::error_code ignored;
        for (const fs::path& path : paths) {
            fs::remove(path, ignored);
            fs::remove(path.string() + ".tmp", ignored);
        }
    }
};

FileSpec Spec(const fs::path& path) { return FileSpec(TextString(path.string().c_str())); }

void Import(benchmark::State& state, std::size_t size, const char* name)
{
    Environment& env = Env();
    if (!env.latex.IsLoaded()) {
        state.SkipWithError("latex.so does not load");
        return;
    }
    const fs::path document = MakeDocument(size, name);
    const fs::path store = Scratch(std::string(name) + ".dbf");
    const ScratchFiles scratch{{document, store}};
    const int identity = 0;
    int paragraphs = 0;
    for (auto _ : state) {
        TagPropertyStore tags(TagStoreServices{&env.settings, nullptr});
        DocumentFileObject file(env.pages, nullptr, false, nullptr);
        if (!file.Load(Spec(store), FileSpec(), FileSpec(), Spec(document), &env.latex, &tags) || !file.OpenPart(&identity, &tags, 0)) {
            Fail(state, "the document does not open");
            break;
        }
        paragraphs = file.FindPart("MAIN")->RecordCount(0);
    }
    state.counters["paragraphs"] = paragraphs;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(document)));
}

void BM_Import5MB(benchmark::State& state) { Import(state, 5u << 20, "5mb.tex"); }
void BM_Import200KB(benchmark::State& state) { Import(state, 200u << 10, "200kb.tex"); }

// Saving the database of the 200 KB document (registries written, committed
// and copied beside the document) and opening it again from that copy.
void BM_DatabaseSaveAndLoad200KB(benchmark::State& state)
{
    Environment& env = Env();
    const fs::path document = MakeDocument(200u << 10, "db.tex");
    const fs::path store = Scratch("db.dbf");
    const fs::path companion = Scratch("db.lwd");
    const fs::path reopened = Scratch("db2.dbf");
    const ScratchFiles scratch{{document, store, companion, reopened}};
    TagPropertyStore tags(TagStoreServices{&env.settings, nullptr});
    DocumentFileObject file(env.pages, nullptr, false, nullptr);
    const int identity = 0;
    if (!file.Load(Spec(store), FileSpec(), FileSpec(), Spec(document), &env.latex, &tags) || !file.OpenPart(&identity, &tags, 0)) {
        Fail(state, "the document does not open");
        return;
    }
    const bool save = state.range(0) == 0;
    for (auto _ : state) {
        if (save) {
            file.GetProperties()->SetChanged(true);
            file.Labels()->SetChanged(true);
            file.Outline()->SetChanged(true);
            if (!file.CopyStoreTo(3, &identity, &tags, Spec(companion), false)) {
                Fail(state, "the database is not saved");
                break;
            }
        } else {
            state.PauseTiming();
            if (!fs::exists(companion)) file.CopyStoreTo(3, &identity, &tags, Spec(companion), false);
            state.ResumeTiming();
            TagPropertyStore tags2(TagStoreServices{&env.settings, nullptr});
            DocumentFileObject again(env.pages, nullptr, false, nullptr);
            if (again.OpenFromCompanion(FileSpec(), Spec(companion), Spec(reopened), &tags2) != DocumentFileObject::kOpenedFromStore) {
                Fail(state, "the database does not open");
                break;
            }
        }
    }
    state.SetLabel(save ? "save" : "load");
}

const FileSpec& LatexPath()
{
    static const FileSpec path(TextString((std::string(LW_RUNTIME_DIR) + "/latex.so").c_str()));
    return path;
}

// Saving the imported 5 MB document through the filter (temporary file,
// flushed, renamed over the target); bytes are those of the saved file.
void BM_Save5MB(benchmark::State& state)
{
    Environment& env = Env();
    const fs::path document = MakeDocument(5u << 20, "save5.tex");
    const fs::path store = Scratch("save5.dbf");
    const fs::path target = Scratch("save5.out.tex");
    const ScratchFiles scratch{{document, store, target}};
    TagPropertyStore tags(TagStoreServices{&env.settings, nullptr});
    DocumentFileObject file(env.pages, nullptr, false, nullptr);
    const int identity = 0;
    if (!file.Load(Spec(store), FileSpec(), FileSpec(), Spec(document), &env.latex, &tags) || !file.OpenPart(&identity, &tags, 0)) {
        Fail(state, "the document does not open");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        if (!file.Save(Spec(target), FileSpec(), FileSpec(), LatexPath(), 0, DocumentFileObject::kSaveAlways, &value, TextString())) {
            Fail(state, "the save failed");
            break;
        }
    }
    if (fs::exists(target))
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(target)));
}

// The whole round trip of a 200 KB document: opened through the import,
// then saved through the filter.
void BM_OpenAndSave200KB(benchmark::State& state)
{
    Environment& env = Env();
    const fs::path document = MakeDocument(200u << 10, "rt200.tex");
    const fs::path store = Scratch("rt200.dbf");
    const fs::path target = Scratch("rt200.out.tex");
    const ScratchFiles scratch{{document, store, target}};
    const int identity = 0;
    int value = 0;
    for (auto _ : state) {
        TagPropertyStore tags(TagStoreServices{&env.settings, nullptr});
        DocumentFileObject file(env.pages, nullptr, false, nullptr);
        if (!file.Load(Spec(store), FileSpec(), FileSpec(), Spec(document), &env.latex, &tags) || !file.OpenPart(&identity, &tags, 0) ||
            !file.Save(Spec(target), FileSpec(), FileSpec(), LatexPath(), 0, DocumentFileObject::kSaveAlways, &value, TextString())) {
            Fail(state, "the round trip failed");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_Save5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSave200KB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import5MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Import200KB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseSaveAndLoad200KB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
