#include "NativeReader.h"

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

namespace {

constexpr std::uint32_t kReadMode = TextFile::kModeRead | TextFile::kModeText;   // 9
constexpr int kCheckBufferSize = 0x10000;

struct ReaderState {
    std::unique_ptr<TextFile> input;
    FileSpec path;
    TextString text1;
    TextString text2;
    int headState = 0;             // 0 not ready, 1 head to read, 2 body, 3 ended
    std::unique_ptr<EnvironmentStack> environments;
    std::unique_ptr<FilterInfo> info;
    TextNode* frontMatter = nullptr;
    std::unique_ptr<TokenRecord> token;
    std::unique_ptr<ByteBuffer> tokenBuffer;
    bool hookInstalled = false;
};

ReaderState& Reader()
{
    static ReaderState state;
    return state;
}

// Input buffer size: the file's size and 4096 more, at most 1 MB; small
// (and absurdly large) files get 0x4000, URLs 0x10000.
int InputBufferSize(const FileSpec& path, std::int32_t fileSize)
{
    if (path.IsUrl())
        return 0x10000;
    if (fileSize < 0x3000 || fileSize > 0x7FFFEFFF)
        return 0x4000;
    const std::int64_t size = static_cast<std::int64_t>(fileSize) + 4096;
    return size > 0x100000 ? 0x100000 : static_cast<int>(size);
}

void InstallHook(FilterOptions* options)
{
    ReaderState& r = Reader();
    if (options && options->fileAccessHook && options->fileAccessHook->fetch) {
        UrlFileHandler::SetCallbacks(options->fileAccessHook->fetch,
                                     options->fileAccessHook->release);
        r.hookInstalled = true;
    }
}

void RemoveHook()
{
    ReaderState& r = Reader();
    if (r.hookInstalled) {
        UrlFileHandler::SetCallbacks(nullptr, nullptr);
        r.hookInstalled = false;
    }
}

bool ContainsBeginDocument(const TextString& line)
{
    int at = line.FindText("\\begin");
    while (at >= 0) {
        int p = at + 6;
        while (p < line.GetLength() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        if (line.view().substr(static_cast<size_t>(p)).starts_with("{document}"))
            return true;
        at = line.FindText("\\begin", at + 6);
    }
    return false;
}

}  // namespace

int DocumentKind(TextFile& file, int mode)
{
    TextString line;
    while (file.ReadLine(line) == TextFile::kOk) {
        // A parent recorded in the editor's data line counts as "\LaTeXparent".
        if (line.FindText("%WYRDATA{LaTeXparent=") >= 0 || line.FindText("\\LaTeXparent") >= 0)
            return kDocumentChild;
        if (ContainsBeginDocument(line))
            return kDocumentMain;
        if (mode == 2)
            break;
    }
    return kDocumentNone;
}

int OpenNativeReader(const FileSpec& path, const TextString& text1, const TextString& text2)
{
    ReaderState& r = Reader();
    int ignored = 0;
    CloseNativeReader(&ignored);   // a reader left open by a host that never closed

    r.path = path;
    InstallHook(CurrentFilterFile().Options());
    if (!path.IsUrl() && !FileExists(path))
        return 0;

    auto input = std::make_unique<TextFile>(
        path, kReadMode, InputBufferSize(path, path.IsUrl() ? 0 : QueryFileInfo(path, 2)));
    if (!input->IsOpen()) {
        RemoveHook();
        return -2;
    }
    const int kind = DocumentKind(*input, 0);
    input->Seek(0);

    r.input = std::move(input);
    r.text1 = text1;
    r.text2 = text2;
    r.text1.Replace("\\", "/");
    r.text2.Replace("\\", "/");
    r.headState = 1;
    r.environments = std::make_unique<EnvironmentStack>();
    ReaderFeatureFlags() = 0;
    return kind;
}

int CloseNativeReader(int* value)
{
    ReaderState& r = Reader();
    r.input.reset();
    r.text1.Empty();
    r.text2.Empty();
    r.headState = 0;
    r.environments.reset();
    r.info.reset();
    FreeTextNodeList(r.frontMatter);
    r.frontMatter = nullptr;
    r.token.reset();
    r.tokenBuffer.reset();
    RemoveHook();
    if (value)
        *value = static_cast<int>(ReaderFeatureFlags() | 1);
    return 0;
}

int CheckDocumentFile(const FileSpec& path, int mode, FilterOptions* options)
{
    InstallHook(options);
    int result;
    {
        TextFile file(path, kReadMode, kCheckBufferSize);
        if (file.IsOpen())
            result = DocumentKind(file, mode);
        else
            result = (path.IsUrl() || FileExists(path)) ? -2 : -1;
    }
    // The hook stays only while a reader of an open document needs it.
    if (!Reader().input)
        RemoveHook();
    return result;
}

TokenRecord* NextReaderToken()
{
    ReaderState& r = Reader();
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
    if (r.headState == 3) {
        r.token->code = kTokenEnd;
        return r.token.get();
    }
    // No document open, or one whose head and body this reader cannot
    // read yet: the input cannot be read.
    r.token->code = kTokenUnreadable;
    return r.token.get();
}

bool HandOutDocInfo(FilterInfo** out)
{
    FilterInfo* info = Reader().info.get();
    if (out)
        *out = info;
    return info != nullptr;
}

TextNode* HandOutFrontMatter()
{
    return Reader().frontMatter;
}

std::intptr_t NextEnvironmentDefinition(std::intptr_t, char* name, char* text, int size, int* kind)
{
    // No definitions are registered (capability bit 0x8 stays clear).
    if (name && size > 0)
        name[0] = 0;
    if (text && size > 0)
        text[0] = 0;
    if (kind)
        *kind = 0;
    return 0;
}

std::uint32_t ReaderCapabilityBits()
{
    return kFilterDataLatex;
}
