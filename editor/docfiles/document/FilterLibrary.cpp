#include "FilterLibrary.h"

#include <cstring>
#include <optional>
#include <string>

#include "FilterInfo.h"
#include "platform/fs/FileSystem.h"

namespace {

void PointAt(FilterOptionText& field, const TextString& text)
{
    field.length = text.GetLength();
    field.capacity = text.GetCapacity();
    field.text = text.c_str();
}

}  // namespace

FileAccessHook& FilterLibrary::UrlHooks()
{
    static FileAccessHook hooks;
    return hooks;
}

void FilterLibrary::SetUrlHooks(FileAccessHook hooks) { UrlHooks() = hooks; }

FilterLibrary::FilterLibrary(const FileSpec& path) : path_(path)
{
    // The writer takes the first as the graphics record.
    options_.graphicsExport1 = static_cast<GraphicsExportRecord*>(&export1_);
    options_.graphicsExport2 = static_cast<GraphicsExportRecord*>(&export2_);
    LinkOptionTexts();
    entries_ = std::make_unique<EntryTable>();
    if (!Bind(path_, *entries_)) entries_.reset();
}

FilterLibrary::~FilterLibrary()
{
    if (entries_) {
        Unbind(*entries_);
        entries_.reset();
    }
    // The token buffer, the export records, the option strings and the path
    // go with the members.
    options_.graphicsExport1 = nullptr;
    options_.graphicsExport2 = nullptr;
}

bool FilterLibrary::Bind(const FileSpec& path, EntryTable& table)
{
    table.module = nullptr;
    table.entries.fill(nullptr);
    // The path is kept in the document's form; the loader wants the native one.
    const std::optional<std::string> native = lwp::ToNativePath(path.GetText().str());
    lwp::LibraryHandle module = native ? lwp::LoadLibraryPath(*native) : nullptr;
    if (module == nullptr) return false;
    table.module = module;
    for (int ordinal = 1; ordinal <= kFilterOrdinalCount; ++ordinal) {
        lwp::LibraryProc entry = lwp::GetProcByOrdinal(module, static_cast<std::uint32_t>(ordinal));
        if (entry == nullptr) {
            // A library without every entry point is never used.
            table.entries.fill(nullptr);
            lwp::FreeLibrary(module);
            table.module = nullptr;
            return false;
        }
        table.entries[static_cast<std::size_t>(ordinal - 1)] = entry;
    }
    return true;
}

void FilterLibrary::Unbind(EntryTable& table)
{
    if (table.module != nullptr) lwp::FreeLibrary(table.module);
    table.entries.fill(nullptr);
}

void FilterLibrary::LinkOptionTexts()
{
    PointAt(options_.exportText, optionText84_);
    PointAt(options_.clearedText, optionText102_);
    PointAt(options_.extraPreamble, extraPreamble_);
    PointAt(options_.finalName, finalName_);
}

int FilterLibrary::OpenFile(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text,
                            const TextString& text2, const TextString& extra)
{
    if (!entries_) return 0;
    // The caller may have changed the strings since the record was made.
    LinkOptionTexts();
    // The library keeps a text-file layer of its own, whose URL handler is
    // not the host's: it resolves URLs through the host's hooks, lent here.
    options_.fileAccessHook = UrlHooks().fetch ? &UrlHooks() : nullptr;
    return Entry<FFilterOpenFileProc>(1)(path, settings, direction, text, text2, &options_, &tokenBuffer_, extra);
}

TokenRecord* FilterLibrary::GetToken() { return entries_ ? Entry<FFilterGetTokenProc>(2)() : nullptr; }

int FilterLibrary::PutToken(ByteBuffer* buffer, int a, int b) { return entries_ ? Entry<FFilterPutTokenProc>(3)(buffer, a, b) : 0; }

int FilterLibrary::CloseFile(std::uint8_t direction, int* count) { return entries_ ? Entry<FFilterCloseFileProc>(4)(direction, count) : 0; }

std::uint32_t FilterLibrary::Data() { return entries_ ? Entry<FFilterDataProc>(5)() : 0; }

std::intptr_t FilterLibrary::NextEnvTag(std::intptr_t cursor, TextString& name, TextString& text, int* extra)
{
    if (!entries_) return 0;
    char* nameBuffer = name.GetBuffer(kEnvTagBufferSize);
    char* textBuffer = text.GetBuffer(kEnvTagBufferSize);
    if (nameBuffer == nullptr || textBuffer == nullptr) return 0;
    nameBuffer[0] = '\0';
    textBuffer[0] = '\0';
    const std::intptr_t next = Entry<FFilterGetNextEnvTagProc>(6)(cursor, nameBuffer, textBuffer, kEnvTagBufferSize, extra);
    // A filter that filled a buffer to the brim without its zero is cut at
    // the buffer's end rather than read past it.
    name.ReleaseBuffer(static_cast<int>(strnlen(nameBuffer, kEnvTagBufferSize)));
    text.ReleaseBuffer(static_cast<int>(strnlen(textBuffer, kEnvTagBufferSize)));
    return next;
}

bool FilterLibrary::GetDocInfo(FilterInfo** info) { return entries_ ? Entry<FFilterGetDocInfoProc>(7)(info) != 0 : false; }

TextNode* FilterLibrary::GetFrontMatter() { return entries_ ? Entry<FFilterGetFrontMatterProc>(8)() : nullptr; }

bool FilterLibrary::PutDocInfo(FilterInfo* info) { return entries_ ? Entry<FFilterPutDocInfoProc>(9)(info) != 0 : false; }

void FilterLibrary::ChangeBin(int from, int to)
{
    if (entries_) Entry<FFilterChangeBinProc>(10)(from, to);
}

int FilterLibrary::GetType() { return entries_ ? Entry<FFilterGetTypeProc>(12)() : 0; }
