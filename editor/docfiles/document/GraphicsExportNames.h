// GraphicsExportNames: the record through which a filter names the graphics
// it exports: a folder path, ten name texts and a hash of the export names
// already handed out (eight chains), so that two graphics never get the
// same file name. The document's graphics table fills it before a filter
// is opened; the filter reads it through the options record.
#pragma once

#include <array>
#include <cstdint>

#include "FileSpec.h"
#include "TextString.h"

class GraphicsExportNames {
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

    // Records a name in its chain; false when the name was there already.
    bool AddExportName(const TextString& name);
    bool HasExportName(const TextString& name) const;
    int ExportNameCount() const;
    // Frees every chain.
    void ClearExportHash();

private:
    static int ChainOf(const TextString& name);

    FileSpec path_;
    std::array<TextString, kTextCount> texts_;
    std::array<NameEntry*, kChainCount> chains_{};
};
