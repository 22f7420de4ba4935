/*
 * Classifies a document file, opens it for reading, and hands out its tokens, document
 * information, front matter and environment definitions on request. The calls share one state
 * object, reached through ReaderState(), and the callbacks set in UrlFileHandler. OpenNativeReader
 * comes first: it closes an earlier document, scans the file for its kind, rewinds it and prepares
 * the reading machinery; token requests then fill one reused record. The record, information and
 * front matter handed out still belong to that state, so callers must finish with them before
 * CloseNativeReader clears it.
 */
#include "NativeReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "EnvironmentStack.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "FileUtil.h"
#include "KeywordTables.h"
#include "TextFile.h"
#include "TextString.h"
#include "DocumentState.h"
#include "FrontMatter.h"
#include "NameTable.h"
#include "ReaderDriver.h"

namespace {

constexpr std::uint32_t kReadMode = TextFile::kModeRead | TextFile::kModeText;  // 9
constexpr int kCheckBufferSize = 0x10000;

// Input buffer size: the file's size and 4096 more, at most 1 MB; small
// (and absurdly large) files get 0x4000, URLs 0x10000.
int InputBufferSize(const FileSpec& path, std::int32_t fileSize)
{
    if (path.IsUrl()) return 0x10000;
    // The upper limit keeps the sum below within a 32-bit int: 0x7FFFEFFF + 4096 is 0x7FFFFFFF.
    // The lower limit makes the two results meet, since 0x3000 + 4096 is exactly 0x4000. A
    // negative size also ends here.
    if (fileSize < 0x3000 || fileSize > 0x7FFFEFFF) return 0x4000;
    const std::int64_t size = static_cast<std::int64_t>(fileSize) + 4096;
    return size > 0x100000 ? 0x100000 : static_cast<int>(size);
}

// Remembers that InstallHook set the callbacks, so RemoveHook can be called at any time and resets
// them only in that case.
bool& HookInstalled()
{
    static bool installed = false;
    return installed;
}

void InstallHook(FilterOptions* options)
{
    // Options without a fetch function leave the current callbacks as they are. The release
    // function is not checked, so it may be passed on as null.
    if (options && options->fileAccessHook && options->fileAccessHook->fetch) {
        UrlFileHandler::SetCallbacks(options->fileAccessHook->fetch, options->fileAccessHook->release);
        HookInstalled() = true;
    }
}

void RemoveHook()
{
    if (HookInstalled()) {
        UrlFileHandler::SetCallbacks(nullptr, nullptr);
        HookInstalled() = false;
    }
}

// In "\begin{a}\begin{document}" the first match fails at "{a}" and the search resumes 6
// characters further, so a later \begin on the same line is still found. p never passes the line's
// length, which keeps substr from throwing.
bool ContainsBeginDocument(const TextString& line)
{
    int at = line.FindText("\\begin");
    while (at >= 0) {
        int p = at + 6;
        while (p < line.GetLength() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (line.view().substr(static_cast<size_t>(p)).starts_with("{document}")) return true;
        at = line.FindText("\\begin", at + 6);
    }
    return false;
}

}  // namespace

// The first deciding line wins, and within one line the parent mark is tested before
// \begin{document}. The file is left after the last line read, so a caller that goes on to read
// the document must rewind it.
int DocumentKind(TextFile& file, int mode)
{
    TextString line;
    while (file.ReadLine(line) == TextFile::kOk) {
        // A parent recorded in the editor's data line counts as "\LaTeXparent".
        if (line.FindText("%WYRDATA{LaTeXparent=") >= 0 || line.FindText("\\LaTeXparent") >= 0) return kDocumentChild;
        if (ContainsBeginDocument(line)) return kDocumentMain;
        if (mode == 2) break;
    }
    return kDocumentNone;
}

int OpenNativeReader(const FileSpec& path, const TextString& text1, const TextString& text2)
{
    NativeReaderState& r = ReaderState();
    int ignored = 0;
    CloseNativeReader(&ignored);  // a reader left open by a host that never closed

    r.path = path;
    r.options = CurrentFilterFile().Options();
    InstallHook(r.options);
    if (!path.IsUrl() && !FileExists(path)) return 0;

    const int inputSize = InputBufferSize(path, path.IsUrl() ? 0 : QueryFileInfo(path, 2));
    auto input = std::make_unique<TextFile>(path, kReadMode, inputSize);
    if (!input->IsOpen()) {
        RemoveHook();
        return -2;
    }
    const int kind = DocumentKind(*input, 0);
    input->Seek(0);
    if (kind == kDocumentNone) {
        // Not a document: the host closes it again without reading.
        return kind;
    }

    // Stored only once the file is known to be a document: a non-null input is how NextReaderToken
    // and CheckDocumentFile tell that one is open.
    r.input = std::move(input);
    r.text1 = text1;
    r.text2 = text2;
    r.text1.Replace("\\", "/");
    r.text2.Replace("\\", "/");
    // The input size lies between 16384 and 1048576 here, so the smallest is raised to 40960 and
    // the largest cut to 262144.
    r.lineBufferSize = std::clamp(inputSize, 40960, 0x40000);
    r.headState = HeadState::kHeadToRead;
    ReaderFeatureFlags() = 0;
    PrepareReaderMachinery(r);
    // A URL or a read-only file cannot be written back.
    if (path.IsUrl() || !TestFileAttributes(path, 2)) r.document->readerFlags |= FilterInfo::kFileNotWritable;
    return kind;
}

int CloseNativeReader(int* value)
{
    NativeReaderState& r = ReaderState();
    r.Clear();
    RemoveHook();
    // The low bit keeps the value nonzero when no feature was recorded: flags 0 give 1, flags 4
    // give 5.
    if (value) *value = static_cast<int>(ReaderFeatureFlags() | 1);
    return 0;
}

int CheckDocumentFile(const FileSpec& path, int mode, FilterOptions* options)
{
    InstallHook(options);
    int result;
    {
        // The inner block closes the file before the callbacks it may read through are removed.
        TextFile file(path, kReadMode, kCheckBufferSize);
        if (file.IsOpen()) result = DocumentKind(file, mode);
        else result = (path.IsUrl() || FileExists(path)) ? -2 : -1;
    }
    // The hook stays only while a reader of an open document needs it.
    if (!ReaderState().input) RemoveHook();
    return result;
}

TokenRecord* NextReaderToken()
{
    NativeReaderState& r = ReaderState();
    // Record and buffer are made once and then reused, so the next call overwrites the token
    // handed out before. The record only points to the buffer; both must stay alive together.
    if (!r.token) {
        r.token = std::make_unique<TokenRecord>();
        r.tokenBuffer = std::make_unique<ByteBuffer>(static_cast<int>(kTokenBufferSize));
        r.token->text = r.tokenBuffer.get();
    } else {
        r.token->marks.clear();
        r.token->formFields.clear();
        r.tokenBuffer->SetLength(0);
    }
    r.token->part.Empty();
    if (!r.input) {
        // No document open.
        r.token->code = kTokenUnreadable;
        return r.token.get();
    }
    int position = 0;
    TextString part;
    const int code = ReadTokenGathered(*r.tokenBuffer, position, part);
    r.token->code = code;
    // An end or failure code carries no text and leaves part empty. Otherwise position is the
    // number of bytes gathered and becomes the buffer's length.
    if (code == kTokenEnd || code >= kTokenUnreadable) {
        r.tokenBuffer->SetLength(0);
    } else {
        r.tokenBuffer->SetLength(static_cast<std::uint32_t>(position));
        r.token->part = part;
    }
    return r.token.get();
}

bool HandOutDocInfo(FilterInfo** out)
{
    NativeReaderState& r = ReaderState();
    if (out) *out = nullptr;
    FilterInfo* info = r.info.get();
    if (!info) return false;
    if (r.frontMatterCollector) {
        const TextString& letters = r.frontMatterCollector->Letters();
        if (r.document && r.document->revtex) info->SetText(FilterInfo::kFrontMatterLetters, "DTAP", 4);
        else if (!letters.IsEmpty()) info->SetText(FilterInfo::kFrontMatterLetters, letters.c_str(), letters.GetLength());
    }
    const std::uint32_t features = ReaderFeatureFlags();
    std::uint32_t fileFlags = r.document ? r.document->readerFlags : 0;
    // A file the editor did not write (no "OutputFilter=" data line) that
    // uses amsmath's displays without loading it keeps its own package
    // list: adding amsmath would make work what TeX stopped at in the
    // original, and so change what it prints. The flag is saved with the
    // file, so the next open and save keep the list too.
    if (r.document && r.document->amsDisplayWithoutAmsmath && info->Text(77) == nullptr)
        fileFlags |= ReaderFlag::kSuppressPackageManagement;
    info->SetText(FilterInfo::kFileFlags, nullptr, static_cast<int>(fileFlags));
    const int scheme = r.document ? r.document->bibliographyScheme : 0;
    // Scheme 0 means none was recorded and is reported as 1; ActionBibliography records 2 when it
    // finds 0.
    info->SetText(FilterInfo::kBibliographyScheme, nullptr, scheme == 0 ? 1 : scheme);
    int family = 1;
    // The highest level wins: citations together with a table of contents give 3, citations alone
    // 2, neither 1.
    if ((features & (ReaderFeature::kTableOfContents | ReaderFeature::kListOfFigures | ReaderFeature::kListOfTables)) != 0) family = 3;
    else if ((features & (ReaderFeature::kReferences | ReaderFeature::kCitations)) != 0) family = 2;
    info->SetText(FilterInfo::kCrossReferenceLevel, nullptr, family);
    if (out) *out = info;
    return true;
}

TextNode* HandOutFrontMatter()
{
    NativeReaderState& r = ReaderState();
    if (r.frontMatterCollector) {
        TextNode* list = r.frontMatterCollector->ReleaseList();
        if (list != nullptr) {
            // Items collected after an earlier hand-out join the list.
            TextNode* tail = r.frontMatter;
            while (tail != nullptr && tail->next != nullptr) tail = tail->next;
            if (tail != nullptr) tail->next = list;
            else r.frontMatter = list;
        }
    }
    // Splitting may change the head of the list, so the result is stored before it is returned.
    r.frontMatter = SplitFrontMatter(r.frontMatter);
    return r.frontMatter;
}

namespace {

bool HasEnvironmentDefinitions()
{
    const ReaderDictionary* definitions = ReaderDefinitions();
    if (!definitions) return false;
    TextString name;
    std::int32_t tag = 0;
    void* value = nullptr;
    const NameTableEntry* entry = nullptr;
    while ((entry = definitions->Table().NextInOrder(entry, name, tag, value)) != nullptr) {
        if (tag == DictionaryKind::kEnvironment) return true;
    }
    return false;
}

// size includes the closing zero: with size 8 and length 10, 7 bytes are copied and the zero goes
// to index 7.
void CopyOut(char* target, int size, const char* text, int length)
{
    if (!target || size <= 0) return;
    const int n = std::min(length, size - 1);
    if (n > 0) std::memcpy(target, text, static_cast<std::size_t>(n));
    target[std::max(n, 0)] = 0;
}

}  // namespace

// The cursor is a table entry's address in integer form: 0 starts the walk, and a returned 0 ends
// it. It is cast back unchecked, so pass only a value returned for the same open document.
std::intptr_t NextEnvironmentDefinition(std::intptr_t cursor, char* name, char* text, int size, int* kind)
{
    CopyOut(name, size, "", 0);
    CopyOut(text, size, "", 0);
    if (kind) *kind = 0;
    const ReaderDictionary* definitions = ReaderDefinitions();
    if (!definitions) return 0;
    const auto* entry = reinterpret_cast<const NameTableEntry*>(cursor);
    TextString entryName;
    std::int32_t tag = 0;
    void* value = nullptr;
    while ((entry = definitions->Table().NextInOrder(entry, entryName, tag, value)) != nullptr) {
        if (tag != DictionaryKind::kEnvironment) continue;
        const auto* definition = dynamic_cast<const EnvironmentDefinition*>(static_cast<DictionaryValue*>(value));
        // A name that does not fit is left empty, not cut.
        if (entryName.GetLength() < size - 1) CopyOut(name, size, entryName.c_str(), entryName.GetLength());
        // The definition's text: its first argument present after the name;
        // a theorem's is its title, also when a shared counter stands
        // before it (\newtheorem{lem}[thm]{Lemma}).
        const char* argument = nullptr;
        if (definition && definition->sort == EnvironmentDefinition::kSortTheorem) argument = definition->ArgumentText(1);
        for (int i = 0; definition && i < 4 && argument == nullptr; ++i) argument = definition->ArgumentText(i);
        const int length = argument ? static_cast<int>(std::strlen(argument)) : 0;
        // The argument still has its delimiters: "{Lemma}" has length 7, and the 5 characters from
        // index 1 are copied. Text too long for the buffer is replaced by the name.
        if (length >= 2) {
            if (length - 2 < size - 1) CopyOut(text, size, argument + 1, length - 2);
            else CopyOut(text, size, name ? name : "", name ? static_cast<int>(std::strlen(name)) : 0);
        }
        // A set flag outranks the sort; an entry that is no EnvironmentDefinition reports 0.
        if (kind) *kind = definition ? (definition->flag != 0 ? kEnvKindMarked : definition->sort) : 0;
        return reinterpret_cast<std::intptr_t>(entry);
    }
    return 0;
}

std::uint32_t ReaderCapabilityBits()
{
    return HasEnvironmentDefinitions() ? (kFilterDataLatex | kFilterDataEnvDefinitions) : kFilterDataLatex;
}
