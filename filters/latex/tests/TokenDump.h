// Reads a document through a loaded latex filter library, exactly as the
// editor does (open, tokens until an end code, environment definitions,
// document information, front matter, close), and writes everything the
// library handed out as text: one line per token, control and 8-bit bytes
// as \xNN, so that the result can be read, compared and kept as a golden
// file.
#pragma once

#include <cstdio>
#include <string>

#include "ByteBuffer.h"
#include "EnvironmentStack.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"

namespace tokendump {

struct BoundFilter {
    lwp::LibraryHandle library = nullptr;
    lwp::LibraryProc procs[kFilterOrdinalCount] = {};

    template <typename T> T Get(int ordinal) const { return reinterpret_cast<T>(procs[ordinal - 1]); }
};

// Binds all twelve ordinals; a library missing one is unloaded again.
inline bool BindFilter(const std::string& path, BoundFilter& filter)
{
    filter.library = lwp::LoadLibraryPath(path);
    if (!filter.library) return false;
    for (int ordinal = 1; ordinal <= kFilterOrdinalCount; ++ordinal) {
        filter.procs[ordinal - 1] = lwp::GetProcByOrdinal(filter.library, ordinal);
        if (!filter.procs[ordinal - 1]) {
            lwp::FreeLibrary(filter.library);
            filter = BoundFilter{};
            return false;
        }
    }
    return true;
}

inline void AppendEscaped(std::string& out, const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

struct DumpResult {
    std::string text;  // the dump
    int finalCode = -1;  // the code that ended the token loop
    int tokens = 0;  // paragraph tokens handed out
    std::string allText;  // every token text and front-matter text, concatenated
};

// Reads the document; the dump's sections: "open", one "token" line per
// token, "env" lines, "info" lines for every slot that is set, "front"
// lines, "close". Tokens stop after maxTokens as a guard against a reader
// that never ends.
inline DumpResult DumpBound(const BoundFilter& filter, const FileSpec& document, const FileSpec& settings, int maxTokens = 200000)
{
    DumpResult result;
    std::string& out = result.text;
    auto open = filter.Get<FFilterOpenFileProc>(1);
    auto getToken = filter.Get<FFilterGetTokenProc>(2);
    auto close = filter.Get<FFilterCloseFileProc>(4);
    auto data = filter.Get<FFilterDataProc>(5);
    auto nextEnv = filter.Get<FFilterGetNextEnvTagProc>(6);
    auto getDocInfo = filter.Get<FFilterGetDocInfoProc>(7);
    auto getFrontMatter = filter.Get<FFilterGetFrontMatterProc>(8);

    FilterOptions options;
    ByteBuffer hostBuffer;
    const int kind = open(document, settings, kFilterRead, TextString(), TextString(), &options, &hostBuffer, TextString());
    out += "open " + std::to_string(kind) + "\n";
    if (kind > 0) {
        for (int n = 0; n < maxTokens; ++n) {
            TokenRecord* token = getToken();
            if (token == nullptr) {
                out += "no token record\n";
                break;
            }
            out += "token " + std::to_string(token->code);
            if (!token->part.IsEmpty()) out += " part=" + token->part.str();
            out += ": ";
            if (token->text != nullptr && token->text->GetLength() > 0) {
                AppendEscaped(out, token->text->GetData(), token->text->GetLength());
                result.allText.append(token->text->GetData(), token->text->GetLength());
                result.allText.push_back('\n');
            }
            out += "\n";
            for (const TokenMark& mark : token->marks) { out += "  mark " + std::to_string(mark.kind) + " " + mark.text.str() + "\n"; }
            for (const TextString& field : token->formFields) { out += "  field " + field.str() + "\n"; }
            result.finalCode = token->code;
            if (token->code == kTokenEnd || token->code >= kTokenUnreadable) break;
            if (token->code != kTokenEmpty) ++result.tokens;
        }
        if ((data() & kFilterDataEnvDefinitions) != 0) {
            char name[1000];
            char text[1000];
            int envKind = 0;
            std::intptr_t cursor = 0;
            int guard = 0;
            while ((cursor = nextEnv(cursor, name, text, 1000, &envKind)) != 0 && ++guard < 10000) {
                out += "env " + std::to_string(envKind) + " " + name + " {" + text + "}\n";
            }
        }
        FilterInfo* info = nullptr;
        if (getDocInfo(&info) && info != nullptr) {
            for (int slot = 0; slot < FilterInfo::kSlotCount; ++slot) {
                const char* text = info->Text(slot);
                const int value = info->Value(slot);
                if (text == nullptr && value == 0) continue;
                out += "info " + std::to_string(slot) + " ";
                if (text != nullptr) {
                    out += "\"";
                    AppendEscaped(out, text, static_cast<std::size_t>(value));
                    out += "\"";
                } else {
                    out += std::to_string(value);
                }
                out += "\n";
            }
        }
        for (TextNode* node = getFrontMatter(); node != nullptr; node = node->next) {
            out += "front " + std::to_string(node->code) + ": ";
            if (node->text != nullptr) {
                AppendEscaped(out, node->text, static_cast<std::size_t>(node->length));
                result.allText.append(node->text, static_cast<std::size_t>(node->length));
                result.allText.push_back('\n');
            }
            out += "\n";
        }
    }
    int value = 0;
    const int closed = close(kFilterRead, &value);
    out += "close " + std::to_string(closed) + " " + std::to_string(value) + "\n";
    return result;
}

// The same with the library loaded for this one document and unloaded
// afterwards, as the editor loads a filter for each file it opens (the
// library's settings tables are read once per load).
inline bool Dump(const std::string& libraryPath, const FileSpec& document, const FileSpec& settings, DumpResult& result)
{
    BoundFilter filter;
    if (!BindFilter(libraryPath, filter)) return false;
    result = DumpBound(filter, document, settings);
    lwp::FreeLibrary(filter.library);
    return true;
}

}  // namespace tokendump
