// FilterLibrary: the editor's handle on one filter library (the latex filter
// of the native format, an export or an input filter).
//
// The library is loaded from its path and its twelve entry points are bound
// by ordinal; a library that lacks any one of them is unloaded at once and
// never used. The object owns the two records it lends to the filter for a
// whole reading or writing pass: the options record and the token buffer.
// Every entry point has a member that answers an empty result, calling
// nothing, when the library is not bound.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInterface.h"
#include "GraphicsExportNames.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"

class FilterInfo;
struct TextNode;

class FilterLibrary {
public:
    // Size of each of the two buffers NextEnvTag lends the filter.
    static constexpr int kEnvTagBufferSize = 1000;

    // The module and the entry points in ordinal order (index 0 is ordinal 1).
    struct EntryTable {
        lwp::LibraryHandle module = nullptr;
        std::array<lwp::LibraryProc, kFilterOrdinalCount> entries{};
    };

    // Loads and binds the library; IsLoaded tells whether that worked.
    explicit FilterLibrary(const FileSpec& path);
    // Unbinds (which unloads the library) and frees what the object owns.
    ~FilterLibrary();
    FilterLibrary(const FilterLibrary&) = delete;
    FilterLibrary& operator=(const FilterLibrary&) = delete;

    // Loads the library and asks for ordinals 1 to 12 in order; at the first
    // missing one the library is freed again, the handle cleared and the
    // answer false.
    static bool Bind(const FileSpec& path, EntryTable& table);
    // Frees the library when the module is set and clears the entry points
    // (the module word stays as it was).
    static void Unbind(EntryTable& table);

    // The host's URL hooks (those of its text files), lent to every
    // library with the options when it opens a file; empty: none.
    static void SetUrlHooks(FileAccessHook hooks);

    bool IsLoaded() const { return entries_ != nullptr; }
    const FileSpec& Path() const { return path_; }

    // The records lent to the filter. The option texts (two unused ones and
    // the extra preamble) point at strings this object keeps.
    FilterOptions& Options() { return options_; }
    ByteBuffer& TokenBuffer() { return tokenBuffer_; }
    TextString& ExtraPreamble() { return extraPreamble_; }
    // The export text of the options record and the text the host empties.
    TextString& ExportText() { return optionText84_; }
    TextString& ClearedText() { return optionText102_; }
    // The path the written file is renamed to after the close.
    TextString& FinalName() { return finalName_; }
    GraphicsExportNames& GraphicsExport(int which) { return which == 0 ? export1_ : export2_; }

    // ---- The wrappers, one per entry point (ordinal 11 has none) ----

    // direction 1 read, 0 write.
    int OpenFile(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text, const TextString& text2,
                 const TextString& extra);
    TokenRecord* GetToken();
    int PutToken(ByteBuffer* buffer, int a, int b);
    int CloseFile(std::uint8_t direction, int* count);
    std::uint32_t Data();
    // Lends the filter exactly kEnvTagBufferSize characters in each string;
    // afterwards each string is as long as the text the filter wrote.
    std::intptr_t NextEnvTag(std::intptr_t cursor, TextString& name, TextString& text, int* extra);
    bool GetDocInfo(FilterInfo** info);
    TextNode* GetFrontMatter();
    bool PutDocInfo(FilterInfo* info);
    void ChangeBin(int from, int to);
    int GetType();

private:
    template <typename Proc> Proc Entry(int ordinal) const
    {
        return reinterpret_cast<Proc>(entries_->entries[static_cast<std::size_t>(ordinal - 1)]);
    }
    // Points the option texts at the strings this object keeps.
    void LinkOptionTexts();
    static FileAccessHook& UrlHooks();

    std::unique_ptr<EntryTable> entries_;
    FileSpec path_;
    FilterOptions options_;
    GraphicsExportNames export1_;
    GraphicsExportNames export2_;
    TextString optionText84_;
    TextString optionText102_;
    TextString extraPreamble_;
    TextString finalName_;
    ByteBuffer tokenBuffer_;
};
