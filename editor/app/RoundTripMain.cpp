// docroundtrip: the round trip of documents on the program's own road: the
// program's resources, settings, character names, node makers and document
// services installed as the editor installs them, each document opened and
// saved through the editor's document class, the saved file opened and
// saved again. One line per document with what held; exits with 1 when any
// document fails, 2 on bad use.
//
//   docroundtrip [--edited] [--keep FOLDER] DOCUMENT.tex ...
//
// --edited saves every paragraph as the editor saves one the user touched:
// each is opened into its editing model and written back from the model,
// not from the text the reader gave it (an unedited paragraph is saved
// from that text, so a fault of the model's writing shows only on the
// paragraphs a user edits). The checks stay the same: the saved file's
// words, its paragraphs as read again against the original's, the second
// save (also made from the model) byte for byte.
//
//   docroundtrip --export FILTER [--keep FOLDER] DOCUMENT.tex ...
//
// exports each document instead, as the Export command does, through the
// export type whose filter library is FILTER.so, to FOLDER/NAME.FILTER.tex;
// one line per document says whether it was written. --mathml before the
// documents sets the export setting that writes formulas as MathML (the
// settings are written: run it with XDG_CONFIG_HOME naming a scratch
// folder). --styles FOLDER sets the style folder of the settings, where the
// documents' style files are found instead of the program's own "styles"
// (the tag store opens its style file for writing: checks that run side by
// side each give the driver a copy of their own).
//
// The saved files carry a fixed revision time, so that two saves compare
// byte for byte; the program's saves of the same documents at that time are
// the same bytes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppResources.h"
#include "DocumentCommands.h"
#include "DocumentGraphicsInstall.h"
#include "DocumentHost.h"
#include "DocumentRoundTrip.h"
#include "DocumentTemplate.h"
#include "FileTypeList.h"
#include "GraphicsService.h"
#include "LumenwriteDoc.h"
#include "ProgramMarkup.h"
#include "ProgramServices.h"
#include "ResIdTable.h"
#include "StringIds.h"
#include "TagStoreHost.h"
#include "TextConvert.h"
#include "platform/res/Resources.h"
#include "services/CharacterNames.h"
#include "settings/IniDbase.h"
#include "settings/SettingsStartup.h"
#include "store/KeyedTableStore.h"
#include "store/PagedStore.h"
#include "editor/requests/SettingKeys.h"

namespace {

namespace fs = std::filesystem;

// What a document needs of the program, without its windows.
class RoundTripHost : public DocumentHost {
public:
    RoundTripHost(IniDbase* settings, const std::string& programFolder, const std::string& scratch)
        : settings_(settings), programFolder_(programFolder), scratch_(scratch)
    {}

    TextString FolderPath(int id) override { return TextString((id == 10007 ? scratch_ : programFolder_).c_str()); }
    IniDbase* Settings() override { return settings_; }
    PagedStore& Pages() override { return pages_; }
    KeyedTableStore* SharedStore() override { return nullptr; }
    KeyedStringTable* FunctionKeys() override { return nullptr; }
    const DocumentFormat& PendingFormat() override { return format_; }
    FileTypeList* SaveTypes() override { return nullptr; }
    // The export types as the program offers them: the settings' entries
    // whose filter library is beside the program.
    FileTypeList* ExportTypes(std::uint32_t) override
    {
        exportTypes_ = std::make_unique<FileTypeList>(settings_, 746);
        exportTypes_->Load("T", "OR", FileSpec(TextString(programFolder_.c_str())));
        AddConfiguredExportTypes(*exportTypes_, programFolder_);
        return exportTypes_.get();
    }
    int SavingAllMode() override { return 0; }
    bool Crashed() override { return false; }
    bool ShouldRecordFile(const TextString&) override { return false; }
    void AddToRecentFiles(const TextString&) override {}
    int FreeDocumentNumber(const LumenwriteDoc*) override { return 1; }
    // The Export command's dialog answered: the type of the chosen filter
    // library and the target.
    bool AskSaveAsPath(LumenwriteDoc&, const TextString&, FileTypeList& types, int& typeIndex, TextString& chosen, bool&, int) override
    {
        const FileType* entry = types.FindEntry(TextString((exportFilter_ + ".so").c_str()), 2, -1);
        if (!entry || exportTarget_.empty()) return false;
        typeIndex = entry->Id();
        chosen = TextString(exportTarget_.c_str());
        return true;
    }
    LumenwriteView* ActiveView() override { return nullptr; }
    void FollowLink(LumenwriteView*, const TextString&, int) override {}
    void DocumentClosing(LumenwriteDoc*) override {}
    void CloseLeastRecentDocuments() override {}
    void SetStatusText(const TextString&) override {}
    void NestWaitCursor(bool) override {}

    DocumentFormat format_;
    std::string exportFilter_;
    std::string exportTarget_;

private:
    std::unique_ptr<FileTypeList> exportTypes_;
    IniDbase* settings_;
    std::string programFolder_;
    std::string scratch_;
    PagedStore pages_;
};

// The document opened on the program's road; null when it did not open.
LumenwriteDoc* OpenDocument(DocumentTemplate& documents, RoundTripHost& host, const fs::path& path)
{
    host.format_.Clear();
    host.format_.readFilter = GetResText(stringid::kDefaultNativeFilter);
    host.format_.path = FileSpec(TextString(path.string().c_str()));
    LumenwriteDoc* document = documents.OpenDocumentFile(TextString(path.string().c_str()), false);
    host.format_.Clear();
    return document;
}

// Every paragraph of the front matter and the body opened into its editing
// model and marked as changed, as typing in it would: the save then writes
// it from the model.
void TouchEveryParagraph(LumenwriteDoc& document)
{
    DocumentFileObject& file = *document.File();
    for (const char* name : {"Abstract", "MAIN"}) {
        TableCursor* part = file.FindPart(name);
        if (!part) continue;
        ElementRef ref;
        ref.Attach(part, 0, nullptr);
        for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
            DocumentContext* context = file.EditContextFor(ref, document.Tags());
            if (!context) continue;
            context->SetTimeStampFlag(true);
            file.ReleaseContext(ref);
        }
        part->SetModified();
    }
}

bool Save(LumenwriteDoc& document, const fs::path& target)
{
    return document.SaveDocumentTo(FileSpec(TextString(target.string().c_str())), false, LumenwriteDoc::kSaveNewName);
}

roundtrip::Outcome Run(DocumentTemplate& documents, RoundTripHost& host, const fs::path& source, const fs::path& folder, bool edited)
{
    return roundtrip::BesideOwnStyles(source, folder, [&](const fs::path& savedFolder) {
        roundtrip::Outcome outcome;
        const std::string stem = source.stem().string();
        const fs::path saved = savedFolder / (stem + ".saved.tex");
        const fs::path again = savedFolder / (stem + ".again.tex");
        std::vector<std::string> first;
        {
            const std::string original = roundtrip::ReadAll(source);
            LumenwriteDoc* document = OpenDocument(documents, host, source);
            if (!document) {
                // A fragment holds when it is refused as the program refuses
                // it: with its message, nothing written, the file unchanged.
                if (roundtrip::IsFragment(original) && roundtrip::ReadAll(source) == original && !fs::exists(saved)) {
                    outcome.read = outcome.wordsKept = outcome.sameParagraphs = outcome.stable = true;
                    outcome.detail = "a fragment (no \\begin{document}): refused, the file unchanged";
                    return outcome;
                }
                outcome.detail = "does not open";
                return outcome;
            }
            outcome.read = true;
            first = docroundtrip::Paragraphs(*document->File());
            if (edited) TouchEveryParagraph(*document);
            const bool ok = Save(*document, saved);
            document->OnCloseDocument();
            if (!ok) {
                outcome.detail = "save failed";
                return outcome;
            }
        }
        const std::string savedText = roundtrip::ReadAll(saved);
        docroundtrip::CheckWordsKept(source, savedText, outcome);
        LumenwriteDoc* reopened = OpenDocument(documents, host, saved);
        if (!reopened) {
            outcome.detail += "saved file does not open";
            return outcome;
        }
        docroundtrip::CompareParagraphs(first, docroundtrip::Paragraphs(*reopened->File()), outcome);
        if (edited) TouchEveryParagraph(*reopened);
        const bool savedAgain = Save(*reopened, again);
        reopened->OnCloseDocument();
        outcome.stable = savedAgain && roundtrip::ReadAll(again) == savedText;
        if (!outcome.stable) outcome.detail += savedAgain ? "second save differs" : "second save failed";
        return outcome;
    });
}

// The document exported through the Export command's road.
std::string Export(DocumentTemplate& documents, RoundTripHost& host, const fs::path& source, const fs::path& folder)
{
    LumenwriteDoc* document = OpenDocument(documents, host, source);
    if (!document) return "does not open";
    host.exportTarget_ = (folder / (source.stem().string() + "." + host.exportFilter_ + ".tex")).string();
    const bool exported = document->ExportWithFilter();
    document->OnCloseDocument();
    host.exportTarget_.clear();
    return exported ? std::string() : "export failed";
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> sources;
    fs::path keep;
    std::string exportFilter;
    bool mathml = false;
    bool edited = false;
    std::string styles;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep" && i + 1 < argc) keep = argv[++i];
        else if (arg == "--export" && i + 1 < argc) exportFilter = argv[++i];
        else if (arg == "--mathml") mathml = true;
        else if (arg == "--edited") edited = true;
        else if (arg == "--styles" && i + 1 < argc) styles = argv[++i];
        else sources.emplace_back(arg);
    }
    if (sources.empty()) {
        std::fprintf(stderr, "usage: docroundtrip [--export FILTER [--mathml] | --edited] [--styles FOLDER] [--keep FOLDER] "
                             "DOCUMENT.tex ...\n");
        return 2;
    }
    const fs::path program = fs::canonical("/proc/self/exe");
    const std::string programFolder = program.parent_path().string() + "/";
    fs::path folder = keep;
    bool temporary = false;
    if (folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "lw_docroundtrip_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 2;
        }
        folder = pattern;
        temporary = true;
    } else {
        // The documents are opened from there: a relative folder would give
        // the editor relative paths, whose drive (and free space) it cannot
        // tell.
        fs::create_directories(folder);
        folder = fs::absolute(folder);
    }

    // The program's services, installed as the editor installs them.
    std::unique_ptr<lwp::ResModule> resources = lwp::LoadResourceModule("lwz550ENU");
    if (!resources) {
        std::fprintf(stderr, "docroundtrip: the resource bundle lwz550ENU is not beside the program\n");
        return 2;
    }
    SetAppResourceHandle(resources.get());
    ByteBuffer schema;
    LoadSettingsSchema(schema);
    std::unique_ptr<IniDbase> settings = CreateSettingsDatabase(FileSpec(TextString(program.string().c_str())), FileSpec(),
                                                                schema.GetLength() ? &schema : nullptr, TextString("5.50"));
    ResIdSource nameSource(13000, resources.get(), lwp::kResTypeIdTable);
    ResIdTable names(nameSource);
    InstallCharacterNameTable(&names);
    ProgramMarkup markup(settings.get());
    Services().markup = &markup;
    RegisterStartupNodeMakers();
    InstallDocumentFactories();
    GraphicsService graphics(settings.get(), programFolder, programFolder);
    InstallDocumentGraphics(&graphics);
    RoundTripHost host(settings.get(), programFolder, folder.string() + "/");
    Services().documentHost = &host;
    LumenwriteDoc::SetClock([] { return static_cast<std::time_t>(946684800); });  // 2000-01-01

    int failures = 0;
    host.exportFilter_ = exportFilter;
    // Export settings, graphics section: formulas as MathML.
    if (mathml) settings->WriteInt(setting::kExportGraphicsDVI, setting::kExportGraphicsDVIPictureSwitch2, 1, RegistryStore::kHiveUser);
    if (!styles.empty()) {
        if (styles.back() != '/') styles += '/';
        settings->WriteString(TagStoreSettings::kStyleFolderSection, TagStoreSettings::kStyleFolderKey, TextString(styles.c_str()),
                              RegistryStore::kHiveUser);
    }
    {
        DocumentTemplate documents(14, TextString("Untitled"), nullptr);
        for (const fs::path& source : sources) {
            if (!exportFilter.empty()) {
                const std::string failure = Export(documents, host, source, folder);
                if (!failure.empty()) ++failures;
                std::printf("%s %s: %s\n", failure.empty() ? "OK  " : "FAIL", source.filename().string().c_str(),
                            failure.empty() ? "exported" : failure.c_str());
                std::fflush(stdout);
                continue;
            }
            const roundtrip::Outcome o = Run(documents, host, source, folder, edited);
            const bool held = o.AllHeld();
            if (!held) ++failures;
            std::printf("%s %s: read=%s words=%s paragraphs=%s stable=%s%s%s\n", held ? "OK  " : "FAIL", source.filename().string().c_str(),
                        o.read ? "yes" : "no", o.wordsKept ? "yes" : "no", o.sameParagraphs ? "yes" : "no", o.stable ? "yes" : "no",
                        o.detail.empty() ? "" : " - ", o.detail.c_str());
            std::fflush(stdout);
        }
    }
    if (exportFilter.empty())
        std::printf("%d of %zu documents held all three\n", static_cast<int>(sources.size()) - failures, sources.size());

    Services().documentHost = nullptr;
    InstallDocumentGraphics(nullptr);
    RemoveDocumentFactories();
    Services().markup = nullptr;
    InstallCharacterNameTable(nullptr);
    SetAppResourceHandle(nullptr);
    std::error_code error;
    if (temporary) fs::remove_all(folder, error);
    return failures == 0 ? 0 : 1;
}
