// Finding a document's screen-tag file (".cst") and its "[FILTER]"
// section: LaTeX definitions the reader must know to read the document
// (theorem environments and the like). The reader asks for the section
// when it reaches "\begin{document}" and reads its lines as if they stood
// in the document.
#pragma once

#include <memory>

#include "TextFile.h"
#include "TextString.h"

class FilterInfo;

class TagFileLocator {
public:
    // FilterInfo slots the lookup reads and writes.
    static constexpr int kSlotPackages = 4;
    static constexpr int kSlotStyleFields = 25;  // third comma field: a tag file
    static constexpr int kSlotTagFilePath = 26;  // the path found (written)
    static constexpr int kSlotTagFileName = 31;
    static constexpr int kSlotStyleName = 32;

    // styleFolder: the first folder text given to the open (backslashes
    // become "/"); secondFolder is kept but not used by the lookup;
    // documentPath: the file being read.
    TagFileLocator(const TextString& styleFolder, const TextString& secondFolder, const TextString& documentPath);

    // Runs the search; on success slot 26 holds the path found and result
    // too; otherwise slot 26 is cleared.
    bool FindTagFile(FilterInfo& info, TextString& result) const;
    // The tag file opened for reading (4096-byte buffer) and positioned on
    // the line after the first line that begins with "[FILTER]"; null
    // without a style folder, without a file, or without such a line.
    std::unique_ptr<TextFile> OpenFilterSection(FilterInfo& info) const;

    const TextString& StyleFolder() const { return styleFolder_; }

private:
    bool Candidate(const TextString& path, TextString& result) const;

    TextString extension_;
    TextString styleFolder_;
    TextString secondFolder_;
    TextString documentPath_;
};

// The reader's form: the locator made from the folders of the open file.
std::unique_ptr<TextFile> OpenScreenTagFilterSection(FilterInfo& info, const TextString& styleFolder, const TextString& documentPath);
