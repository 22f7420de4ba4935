#include "HtmlWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FontCommands.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "CommandTable.h"
#include "DocumentKeys.h"
#include "DocumentMacros.h"
#include "HtmlHead.h"
#include "MathOutput.h"
#include "OutputFile.h"
#include "ParagraphGrammar.h"
#include "Translator.h"
#include "StyleSheetWriter.h"
#include "TagTable.h"
#include "TexPictures.h"
#include "TextString.h"
#include "WriterExports.h"
#include "platform/dynlib/DynLib.h"
#include "platform/fs/FileSystem.h"

namespace webemit {

namespace {

// The last paragraph: an empty Body Text paragraph closes what is open.
constexpr std::string_view kClosingParagraph = "037<p type=\"texpara\" tag=\"Body Text\">";
constexpr int kStyleFileSlot = 26;
// The host's options: a separate style sheet (first flags word) and
// mathematics as MathML (second flags word).
constexpr std::uint32_t kSeparateStyleSheet = 0x1;
constexpr std::uint32_t kMathAsMathML = 0x2;
// Second flags word: links to ".tex" documents point at ".htm" pages; all
// notes in one shared file.
constexpr std::uint32_t kTexLinksToHtm = 0x8;
constexpr std::uint32_t kSharedNotesFile = 0x10;
// The document's preamble declarations: the front-matter plug-in and the
// command table it adds are named there.
constexpr int kPreambleSlot = 27;
// The document's preamble as written: its own definitions (\newtheorem,
// \newcommand, ...).
constexpr int kPreambleDataSlot = 5;
// The document's \usepackage lines (natbib's options set its citations).
constexpr int kPackageLinesSlot = FilterInfo::kPackageLines;
// The document's \QTagDef lines, as the reader keeps them: the name of a
// front-matter item of the document's own tag is found only there.
constexpr int kTagDefinitionSlot = 18;

using InitializeFn = int (*)(const char*, const char*, const char* const*);

struct WriterState {
    filtercore::OutputFile out;
    bool open = false;
    // The file written, and the page's name once the host renames it: the
    // companions (notes files, style sheet, pictures) and links use the latter.
    std::string outputPath;
    std::string pagePath;
    std::string settingsPath;
    std::string baseFolder;
    std::unique_ptr<HtmlConfig> config;
    SpecificTranslations translations;
    TagTable tags;
    std::string headText;
    std::string cssPath;
    int paragraphCount = 0;
    int commandFlags = 0;
    lwp::LibraryHandle mathml = nullptr;
    std::vector<std::string> mathmlSettings;
    writerframe::CommandMap commands;
    bool tableRead = false;
    // The code TeX reads before the document's body (its class's and
    // packages'): a heading command of the table that the class makes
    // something else is the class's, not the table's.
    filtercore::DocumentCode documentCode;
    ExportState translation;
    // The paragraphs, numbered, until the close: a reference to a later
    // equation prints its number too; and the lists LaTeX makes from the
    // whole document (contents, index, bibliography) are filled in then.
    std::vector<std::string> paragraphs;
    // The number of the theorem each paragraph begins ("" for none).
    std::vector<std::string> theoremNumbers;
    // The formulas' picture maker when pictures are chosen.
    std::unique_ptr<PictureHost> pictures;
    // The graphics frames' pictures (the host's graphics record).
    std::unique_ptr<PictureHost> framePictures;
    // TeX's pictures of the formulas the converter refuses.
    std::unique_ptr<TexFormulaPictures> texPictures;
};

std::unique_ptr<WriterState>& State()
{
    static std::unique_ptr<WriterState> state = std::make_unique<WriterState>();
    return state;
}

WriterState& W() { return *State(); }

void UnloadMathMLConverter(WriterState& w)
{
    w.mathmlSettings.clear();
    if (w.mathml) lwp::FreeLibrary(w.mathml);
    w.mathml = nullptr;
}

// Everything of one export is forgotten, so the next starts afresh.
void ResetWriter()
{
    SetMathServices(MathServices{});
    if (State()) UnloadMathMLConverter(W());
    State() = std::make_unique<WriterState>();
}

}  // namespace

std::vector<std::string> MathMLSettingValues(const std::string& section)
{
    std::vector<std::string> values;
    std::size_t pos = 0;
    while (pos < section.size() && values.size() < static_cast<std::size_t>(kMathMLSettingCount)) {
        const std::size_t eq = section.find('=', pos);
        const std::size_t lf = section.find('\n', pos);
        if (lf != std::string::npos && (eq == std::string::npos || lf < eq)) pos = lf + 1;
        else pos = eq == std::string::npos ? section.size() : eq + 1;
        std::string value;
        while (pos < section.size() && section[pos] != '\n') {
            if (section[pos] != '\r') value += section[pos];
            ++pos;
        }
        values.push_back(value);
        ++pos;
    }
    values.resize(kMathMLSettingCount);
    return values;
}

namespace {

bool LoadMathMLConverter(WriterState& w)
{
    const std::string folder = HostProgramFolder();
    w.mathml = lwp::LoadLibraryPath(folder + "mlbridge.dll");
    if (!w.mathml) return false;
    w.mathmlSettings = MathMLSettingValues(w.config->Section("MATHML SETTINGS"));
    auto init = reinterpret_cast<InitializeFn>(lwp::GetProcByName(w.mathml, "Initialize"));
    if (!init) return false;
    const char* values[kMathMLSettingCount];
    for (int i = 0; i < kMathMLSettingCount; ++i) values[i] = w.mathmlSettings[i].c_str();
    return init(folder.c_str(), "mml:", values) == 0;
}

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty() || name[0] == '/') return name;
    return folder.back() == '/' || folder.back() == '\\' ? folder + name : folder + "/" + name;
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const FilterOptions* Options() { return CurrentFilterFile().Options(); }

}  // namespace

std::string HostProgramFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    const std::string p(path, static_cast<std::size_t>(n));
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

int HtmlWriterOpen(const FileSpec& path, const FileSpec& settings, const TextString& baseFolder, const TextString& sourcePath,
                   const TextString& exportDescription)
{
    ResetWriter();
    WriterState& w = W();
    const std::optional<std::string> target = lwp::ToNativePath(path.GetText().str());
    w.outputPath = target ? *target : std::string();
    w.settingsPath = settings.GetText().str();
    w.baseFolder = baseFolder.str();
    if (const auto source = lwp::ToNativePath(sourcePath.str()); source && !sourcePath.IsEmpty())
        w.translation.lists.documentPath = *source;
    w.config = std::make_unique<HtmlConfig>(HostProgramFolder() + "webemit.cfg", exportDescription.str());
    w.pagePath = w.outputPath;
    if (const FilterOptions* options = Options(); options && options->finalName.text && options->finalName.length > 0) {
        const std::string finalName(options->finalName.text, static_cast<std::size_t>(options->finalName.length));
        if (auto native = lwp::ToNativePath(finalName)) w.pagePath = *native;
    }
    if (w.outputPath.empty() || !w.out.Open(w.outputPath)) {
        w.out.Abandon();
        return 0;
    }
    // Without the converter there is no page: nothing is left behind.
    if (!LoadMathMLConverter(w)) {
        w.out.Abandon();
        UnloadMathMLConverter(w);
        return 0;
    }
    const bool mathml = Options() && (Options()->exportFlags2 & kMathAsMathML) != 0;
    w.headText = w.config->Section("FILEHEADER");
    w.translations = w.config->LoadSpecificTranslations();
    w.headText += "<head>\r\n" + w.config->Section("STYLEHEADER");
    if (mathml) w.headText += "\r\n" + w.config->Section("SCRIPTHEADER");
    w.open = w.out.Write(w.headText);
    if (!w.open) {
        w.out.Abandon();
        return 0;
    }
    const std::uint32_t flags2 = Options() ? Options()->exportFlags2 : 0;
    w.translation.options.texLinksToHtm = (flags2 & kTexLinksToHtm) != 0;
    w.translation.notes.SetUp(w.pagePath, w.headText, (flags2 & kSharedNotesFile) == 0);
    MathServices services;
    services.exportFlags2 = flags2;
    services.converter = w.mathml;
    services.mathmlSettings = w.mathmlSettings;
    services.translations = w.translations;
    services.outputPath = w.pagePath;
    if (const std::size_t slash = w.translation.lists.documentPath.rfind('/'); slash != std::string::npos)
        services.documentFolder = w.translation.lists.documentPath.substr(0, slash);
    services.indentLevel = &w.translation.indentLevel;
    services.numbers = &w.translation.equationNumbers;
    // Formulas as pictures: the editor draws them (without its picture
    // maker they are written as MathML).
    if (Options() && (flags2 & kMathAsPictures) && !(flags2 & kMathAsMathMLBit)) {
        w.pictures = PicturesFromEditor(Options()->pictures, w.pagePath);
        services.pictures = w.pictures.get();
    }
    // The pictures of graphics frames follow the export settings of the
    // page's type, as a LaTeX export's follow its own.
    if (Options()) {
        w.framePictures = PicturesFromGraphicsRecord(Options()->graphicsExport1, w.pagePath);
        services.framePictures = w.framePictures.get();
    }
    SetMathServices(std::move(services));
    ResetPictureNumber();
    return 1;
}

int WriteHtmlHead(FilterInfo* info)
{
    WriterState& w = W();
    if (!w.open || !info) return 0;
    std::string link;
    const char* styleName = info->Text(kStyleFileSlot);
    const std::string stylePath = JoinPath(w.baseFolder, styleName ? styleName : "");
    if (IsFile(stylePath)) {
        if (Options() && (Options()->saveFlags & kSeparateStyleSheet)) {
            const std::size_t dot = w.pagePath.find_last_of("./");
            w.cssPath = (dot != std::string::npos && w.pagePath[dot] == '.' ? w.pagePath.substr(0, dot) : w.pagePath) + ".css";
        }
        WriteStyleSheetFile(stylePath, w.cssPath, &w.tags, HostProgramFolder());
        if (!w.cssPath.empty()) link = "\r\n<link href=\"" + FileName(w.cssPath) + "\" rel=\"stylesheet\" type=\"text/css\"/>\r\n";
    }
    w.headText += link;
    if (!w.cssPath.empty()) w.translation.notes.styleSheetName = FileName(w.cssPath);
    if (const char* classLine = info->Text(FilterInfo::kClassLine)) {
        w.translation.bibliographyName = BibliographyName(classLine);
        w.translation.classDatesTitle = ClassDatesTitle(classLine);
        w.translation.lists.chapters = ClassHasChapters(classLine);
        w.translation.lists.classStyle = ClassBibliographyStyle(classLine);
        w.translation.titleStyle = ClassTitleStyle(classLine);
        w.translation.classLine = classLine;
    }
    if (const char* packages = info->Text(kPackageLinesSlot)) w.translation.packageLines = packages;
    if (const char* preamble = info->Text(kPreambleSlot)) w.translation.preamble = preamble;
    if (const char* tags = info->Text(kTagDefinitionSlot))
        if (w.translation.preamble.find(tags) == std::string::npos) w.translation.preamble += tags;
    if (const char* data = info->Text(kPreambleDataSlot)) w.translation.preambleData = data;
    {
        // The packages the document loads define commands as its own
        // definitions do (a formula's \dv of a package the reader knows).
        const std::string& source = w.translation.lists.documentPath;
        const std::size_t slash = source.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash);
        DefineDocumentMacros(w.translation.packageLines + "\n" + w.translation.preambleData, folder, w.translation.classLine);
        // The verbatim environments the document or its own packages define
        // (fancyvrb's \DefineVerbatimEnvironment) show their lines as
        // written inside kept text too, as the reader reads them.
        const std::string head = w.translation.packageLines + "\n" + w.translation.preambleData;
        VerbatimEnvironmentList() = TextString((VerbatimDefinitionNames(head) + filtercore::OwnPackageVerbatimNames(head, folder)).c_str());
        // A formula the converter refuses is typeset by TeX as the document
        // is: its class, packages and preamble.
        if (Options() && (Options()->exportFlags2 & kMathAsMathMLBit) && !w.pagePath.empty()) {
            w.texPictures = std::make_unique<TexFormulaPictures>(
                TexFormulaPictures::Head{w.translation.classLine, w.translation.packageLines, w.translation.preambleData, folder},
                w.pagePath);
            CurrentMathServices().texPictures = w.texPictures.get();
        }
        w.translation.packageVerbatimNames = filtercore::OwnPackageVerbatimNames(
            w.translation.packageLines + "\n" + w.translation.preambleData, folder);
        w.documentCode.Reset(w.translation.packageLines + "\n" + w.translation.preambleData, w.translation.classLine, folder, source);
        w.documentCode.Prefetch();
        w.translation.documentCode = &w.documentCode;
        CurrentMathServices().documentCode = &w.documentCode;
    }
    const char* classLine = info->Text(FilterInfo::kClassLine);
    w.translation.equationNumbers.Begin(classLine ? classLine : "", w.translation.preambleData);
    const InfoText slots = [info](int slot) { return info->Text(slot); };
    // A notes page is a page of its own and needs a title: the page's.
    w.translation.notes.headText += TitleElement(slots, FileName(w.pagePath));
    const bool ok = w.out.Write(link) && w.out.Write(HeadEnd(slots, FileName(w.pagePath)));
    w.headText += "\r\n</head>\r\n";
    w.paragraphCount = 0;
    return ok ? 1 : 0;
}

namespace {

// The settings file first, then the table the preamble adds, whose
// entries replace those of the same name.
void SetUpGrammars(WriterState& w)
{
    if (w.tableRead) return;
    w.tableRead = true;
    w.commands.clear();
    if (auto path = lwp::ToNativePath(w.settingsPath)) writerframe::ReadCommandTableFile(*path, w.commands);
    if (const auto added = writerframe::AddedCommandTable(w.translation.preamble, w.baseFolder))
        if (auto path = lwp::ToNativePath(*added)) writerframe::ReadCommandTableFile(*path, w.commands);
    // A heading command the document's class or packages define as
    // something else (an exam class's \part, which numbers a question's
    // part) is theirs: the table's heading would take the words after it
    // as a title.
    if (!w.documentCode.IsReset()) return;
    for (auto it = w.commands.begin(); it != w.commands.end();) {
        if (it->second && it->second->kind == writerframe::CommandKind::kSectioning && w.documentCode.DefinesOtherThanHeading(it->first))
            it = w.commands.erase(it);
        else ++it;
    }
}

}  // namespace

std::string ConvertTokenToHtml(std::string_view token)
{
    WriterState& w = W();
    SetUpGrammars(w);
    ExportState& st = w.translation;
    st.commands = &w.commands;
    st.tags = &w.tags;
    st.documentCode = w.documentCode.IsReset() ? &w.documentCode : nullptr;
    st.translations = w.translations;
    st.headText = w.headText;
    st.paragraphCount = w.paragraphCount;
    return TranslateParagraph(st, token, w.commandFlags);
}

int HtmlPutToken(ByteBuffer* token)
{
    WriterState& w = W();
    if (!w.open) return 0;
    std::string text;
    if (!writerframe::TokenText(token, text)) return 0;
    if (text.empty()) return 1;
    w.translation.equationNumbers.NumberToken(text);
    w.paragraphs.push_back(std::move(text));
    w.theoremNumbers.push_back(w.translation.equationNumbers.TheoremNumber());
    NoteParagraphFormulas(w.paragraphs.back());
    return 1;
}

int HtmlWriterClose(int* resultFlags)
{
    WriterState& w = W();
    if (!w.open) {
        if (resultFlags) *resultFlags = 0;
        ResetWriter();
        return -1;
    }
    std::string body;
    // What the class's and packages' \AtBeginDocument code prints (an
    // exam's header line) comes before the document's first paragraph.
    if (w.documentCode.IsReset()) {
        for (const std::string& paragraph : w.paragraphs) w.documentCode.NoteFrontMatter(paragraph);
        if (const auto header = w.documentCode.Evaluator().BeginDocument();
            header && !header->empty() && header->find_first_of("\\$") == std::string::npos)
            body += "<p>" + EscapeHtml(*header) + "</p>\r\n";
        // The title block a class sets itself as the document begins (its
        // marks are formulas): a paragraph of its own.
        if (auto title = w.documentCode.ClassTitleBlock()) {
            KeptFootnotesAsNotes(*title);
            body += ConvertTokenToHtml("038<p type=\"texpara\" tag=\"Body Text\" >" + *title);
        }
    }
    ConvertFormulasAhead(w.paragraphs);
    for (std::size_t i = 0; i < w.paragraphs.size(); ++i) {
        w.translation.theoremNumber = i < w.theoremNumbers.size() ? w.theoremNumbers[i] : std::string();
        body += ConvertTokenToHtml(w.paragraphs[i]);
        ++w.paragraphCount;
    }
    // What the \AtEndDocument code prints (the notes a class collected)
    // comes after the last paragraph.
    if (w.documentCode.IsReset())
        if (const auto closing = w.documentCode.Evaluator().EndDocument();
            closing && !closing->empty() && closing->find_first_of("\\$") == std::string::npos)
            body += "<p>" + EscapeHtml(*closing) + "</p>\r\n";
    w.translation.theoremNumber.clear();
    w.paragraphs.clear();
    w.theoremNumbers.clear();
    body += ConvertTokenToHtml(kClosingParagraph);
    body += EndOfArticleMatter(w.translation);
    FillPageLists(body, w.translation);
    bool ok = w.out.Write(body);
    ok = ok && w.out.Write("\r\n</body>\r\n");
    std::string end;
    if (w.config->ReadSection("ADDTOEND", end)) ok = ok && w.out.Write("\r\n" + end);
    ok = ok && !w.out.Failed() && w.out.Commit();
    if (!ok) w.out.Abandon();
    if (resultFlags) *resultFlags = w.commandFlags;
    w.translation.notes.Close();
    ResetWriter();
    return ok ? 0 : -1;
}

void RegisterWriter()
{
    static const NativeWriterEntry entry = {&HtmlWriterOpen, &HtmlWriterClose};
    CurrentFilterFile().SetNativeWriter(&entry);
}

}  // namespace webemit
