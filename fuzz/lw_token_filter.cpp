// A filter library that hands out the tokens written in its input file, so
// that the fuzz target of the import can give the document file object any
// token stream: codes, part names, labels, form fields and texts a real
// filter would never make.
//
// The file is a list of tokens separated by byte 0x1E. A token's first
// byte chooses its code (below); the rest is split at byte 0x1F into the
// token text, the part name, and then items: "L" + kind byte + name is a
// label, "F" + markup a form field.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInterface.h"
#include "TextString.h"
#include "platform/dynlib/OrdinalTable.h"
#include "platform/fs/FileSystem.h"

namespace {

std::vector<std::string> gTokens;
std::size_t gNext = 0;
TokenRecord gRecord;
ByteBuffer* gBuffer = nullptr;

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return pieces;
        start = at + 1;
    }
}

int Open(const FileSpec& path, const FileSpec&, std::uint8_t, const TextString&, const TextString&, FilterOptions*, ByteBuffer* tokenBuffer,
         const TextString&)
{
    gTokens.clear();
    gNext = 0;
    gBuffer = tokenBuffer;
    const std::optional<std::string> native = lwp::ToNativePath(path.GetText().str());
    std::FILE* file = native ? std::fopen(native->c_str(), "rb") : nullptr;
    if (!file) return -1;
    std::string bytes;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    if (bytes.empty()) return 0;
    gTokens = Split(bytes, '\x1E');
    return 1;
}

TokenRecord* GetToken()
{
    static const int kCodes[8] = {kTokenTextParagraph, kTokenTextParagraph, kTokenTextParagraph, kTokenEmpty,
                                  kTokenUnreadable,    kTokenBadHead,       kTokenTooLarge,      kTokenTextParagraph};
    gRecord.marks.clear();
    gRecord.formFields.clear();
    gRecord.part.Empty();
    gRecord.text = gBuffer;
    if (gNext >= gTokens.size() || !gBuffer) {
        gRecord.code = kTokenEnd;
        return &gRecord;
    }
    const std::string& token = gTokens[gNext++];
    gRecord.code = token.empty() ? kTokenEnd : kCodes[static_cast<unsigned char>(token[0]) % 8];
    const std::vector<std::string> fields = Split(token.empty() ? token : token.substr(1), '\x1F');
    gBuffer->SetLength(0);
    const std::string& text = fields[0];
    const std::size_t length = text.size() < kTokenBufferSize ? text.size() : kTokenBufferSize - 1;
    gBuffer->Append(text.data(), static_cast<std::uint32_t>(length));
    if (fields.size() > 1) gRecord.part = TextString(fields[1].data(), static_cast<int>(fields[1].size()));
    for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string& item = fields[i];
        if (item.size() >= 2 && item[0] == 'L')
            gRecord.marks.push_back({TextString(item.data() + 2, static_cast<int>(item.size() - 2)), static_cast<unsigned char>(item[1])});
        else if (!item.empty() && item[0] == 'F') gRecord.formFields.emplace_back(item.data() + 1, static_cast<int>(item.size() - 1));
    }
    return &gRecord;
}

int PutToken(ByteBuffer*, int, int) { return 0; }

int Close(std::uint8_t, int* value)
{
    if (value) *value = 1;
    gTokens.clear();
    return 0;
}

std::uint32_t Data() { return kFilterDataEnvDefinitions; }

std::intptr_t NextEnvTag(std::intptr_t, char* name, char* text, int, int* kind)
{
    name[0] = '\0';
    text[0] = '\0';
    if (kind) *kind = 0;
    return 0;
}

std::uint8_t GetDocInfo(FilterInfo** info)
{
    if (info) *info = nullptr;
    return 0;
}

TextNode* FrontMatter() { return nullptr; }
std::uint8_t PutDocInfo(FilterInfo*) { return 0; }
std::uint8_t ChangeBin(int, int) { return 0; }
int IsValid(const FileSpec&, int, FilterOptions*) { return 1; }
int GetType() { return kFilterTypeLatex; }

template <typename F> void (*AsProc(F function))(void) { return reinterpret_cast<void (*)(void)>(function); }

void (*const kProcs[kFilterOrdinalCount])(void) = {
    AsProc(&Open),       AsProc(&GetToken),    AsProc(&PutToken),   AsProc(&Close),     AsProc(&Data),    AsProc(&NextEnvTag),
    AsProc(&GetDocInfo), AsProc(&FrontMatter), AsProc(&PutDocInfo), AsProc(&ChangeBin), AsProc(&IsValid), AsProc(&GetType),
};
const LwOrdinalTable kTable = {kFilterOrdinalCount, kProcs};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LwOrdinalTable* lw_ordinals(void) { return &kTable; }
