// The format record of a document: which filter reads it, which writes it,
// the file and the foreign file it was made from. The application keeps the
// pending one for the next document it opens or makes; each document keeps
// its own copy.
#pragma once

#include <cstdint>

#include "FileSpec.h"
#include "TextString.h"

struct DocumentFormat {
    // Flags.
    static constexpr std::uint32_t kOpenOwnPath = 0x1;  // open `path`, not the name passed in
    static constexpr std::uint32_t kKindExtension = 0x8;  // a kind extension (" as .tex") was given
    static constexpr std::uint32_t kEditableCopy = 0x40;  // the document edits a copy of `externalPath`
    static constexpr std::uint32_t kChosenInSaveAs = 0x80;  // prepared (open) or chosen in Save As
    static constexpr std::uint32_t kOpenMark = 0x100;  // the document comes from a conversion

    std::int16_t kind = 0;
    std::int16_t subkind = 0;
    TextString readFilter;
    TextString saveFilter;
    TextString third;
    TextString fourth;
    std::uint32_t flags = 0;
    FileSpec path;
    FileSpec externalPath;

    void Clear() { *this = DocumentFormat(); }
    // externalPath when flag 0x40 is set and it is not empty, else path.
    const FileSpec& EffectivePath() const { return (flags & kEditableCopy) && !externalPath.IsEmpty() ? externalPath : path; }
};
