// GraphicsExportNames: the record through which a filter names the graphics
// it exports: a folder path, ten name texts and a hash of the export names
// already handed out (eight chains), so that two graphics never get the
// same file name. The document's graphics table fills it before a filter
// is opened; the filter reads it through the options record.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "FileSpec.h"
#include "FilterInterface.h"
#include "TextString.h"

// It is also the graphics record the filter's writer asks to export the
// graphics of frames: the document's graphics table installs a delegate
// that does the work; without one nothing is exported.
class GraphicsExportNames : public GraphicsExportRecord {
public:
    static constexpr int kTextCount = 10;
    static constexpr int kChainCount = 8;

    struct NameEntry {
        TextString name;
        NameEntry* next = nullptr;
    };

    GraphicsExportNames() = default;
    ~GraphicsExportNames();
    GraphicsExportNames(const GraphicsExportNames&) = delete;
    GraphicsExportNames& operator=(const GraphicsExportNames&) = delete;

    FileSpec& Path() { return path_; }
    TextString& Text(int index) { return texts_[static_cast<std::size_t>(index)]; }
    // Words the host sets before a write: 1 the display flags of pictures,
    // 2 the output option, 6 the graphics mode.
    static constexpr int kWordCount = 7;
    std::int32_t& Word(int index) { return words_[static_cast<std::size_t>(index)]; }
    // Extensions the host writes under another one (".eps" as ".wmf").
    std::vector<std::pair<TextString, TextString>>& ExtensionMap() { return extensionMap_; }

    // Records a name in its chain; false when the name was there already.
    bool AddExportName(const TextString& name);
    bool HasExportName(const TextString& name) const;
    int ExportNameCount() const;
    // Frees every chain.
    void ClearExportHash();

    // The record's work is done by the delegate (not owned; null: none).
    void SetDelegate(GraphicsExportRecord* delegate) { delegate_ = delegate; }
    GraphicsExportRecord* Delegate() const { return delegate_; }
    void PrepareRequest(int count, int form) override
    {
        if (delegate_) delegate_->PrepareRequest(count, form);
    }
    void ConvertProperties(const char* text, int length, ByteBuffer& out, unsigned codePage) override
    {
        if (delegate_) delegate_->ConvertProperties(text, length, out, codePage);
    }
    int GraphicsMode() const override { return delegate_ ? delegate_->GraphicsMode() : 0; }
    TextString ExportedFile() const override { return delegate_ ? delegate_->ExportedFile() : TextString(); }
    bool TrimForbidden() const override { return delegate_ && delegate_->TrimForbidden(); }
    void FileExported(const TextString& name) override
    {
        if (delegate_) delegate_->FileExported(name);
        if (fileCallback_) fileCallback_(fileContext_, name);
    }
    // Told every file the filter reports as written, besides the delegate
    // (null: nobody); the host keeps its list of written files with it.
    using FileCallback = bool (*)(void* context, const TextString& name);
    void SetFileCallback(FileCallback callback, void* context)
    {
        fileCallback_ = callback;
        fileContext_ = context;
    }
    FileCallback GetFileCallback() const { return fileCallback_; }

private:
    static int ChainOf(const TextString& name);

    GraphicsExportRecord* delegate_ = nullptr;
    FileCallback fileCallback_ = nullptr;
    void* fileContext_ = nullptr;
    FileSpec path_;
    std::array<TextString, kTextCount> texts_;
    std::array<std::int32_t, kWordCount> words_{};
    std::vector<std::pair<TextString, TextString>> extensionMap_;
    std::array<NameEntry*, kChainCount> chains_{};
};
