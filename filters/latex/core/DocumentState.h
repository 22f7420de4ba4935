// What the reader learns about a document as a whole while it reads the
// head (class line, packages, the editor's data lines) and that the body
// reader, the command classifier and the front-matter collector consult.
//
// One DocumentState belongs to one import; the reader driver makes it at
// the open and hands it to the head reader, the classifier and the
// front-matter collector. Only the document version number outlives an
// import (DocumentVersionNumber).
#pragma once

#include <cstdint>

// Reader flags: the word published as FilterInfo slot 16.
namespace ReaderFlag {
constexpr std::uint32_t kProtected = 0x10;  // \PROTECTED seen
constexpr std::uint32_t kChildDocument = 0x20;  // \LaTeXparent or "LaTeXparent="
constexpr std::uint32_t kParentUnreadable = 0x40;  // the parent's head could not be read
constexpr std::uint32_t kSubDocument = 0x200;  // \QSubDoc met in the body
constexpr std::uint32_t kLatex2e = 0x400;  // \documentclass or \NeedsTeXFormat
constexpr std::uint32_t kFastLoad = 0x800;
constexpr std::uint32_t kFastSave = 0x1000;
constexpr std::uint32_t kDisableOutput = 0x8000;
constexpr std::uint32_t kDisableCompute = 0x10000;
constexpr std::uint32_t kSuppressPackageManagement = 0x20000;
constexpr std::uint32_t kSuppressIncGfxExt = 0x40000;
}  // namespace ReaderFlag

// Keyword modes chosen by the class line.
namespace KeywordMode {
constexpr int kUnknown = 0;
constexpr int kLatex209 = 209;  // \documentstyle
constexpr int kLatex2e = 2;  // \documentclass
}  // namespace KeywordMode

struct DocumentState {
    std::uint32_t readerFlags = 0;
    bool protectedDocument = false;
    int keywordMode = KeywordMode::kUnknown;
    // \documentstyle whose class argument is "{revtex}".
    bool revtex = false;
    // A class line naming a REVTeX 4 class (settings section "REVTeX4Style").
    bool revtex4 = false;
    // An AMS class, or the package "amsmath" or "amstex".
    bool ams = false;
    // An AMS class only.
    bool amsClass = false;
    // The body began an amsmath display although neither an AMS class nor
    // amsmath/amstex is loaded.
    bool amsDisplayWithoutAmsmath = false;
    // Text that prints has been read in the body (front-matter commands
    // after it are kept where they stand).
    bool bodyTextRead = false;
    bool htmlPackage = false;
    bool hyperrefPackage = false;
    // 0 unset, 1 plain, 2 BibTeX, 3 "BibTeX1" (published as slot 8).
    int bibliographyScheme = 0;

    // The code page learnt from a multibyte-converter header (0: none yet).
    unsigned codePage = 0;
    bool multibyteHeaderSeen = false;
    bool doubleByteCodePage = false;
    // The code page needs the second conversion table (65001 and the
    // double-byte pages).
    bool secondConversionTable = false;

    // Between "%BeginZKSPreambleData" and "%EndZKSPreambleData".
    bool preambleData = false;

    // Both REVTeX families count wherever the reader asks for "the REVTeX
    // classes".
    bool IsRevtexClass() const { return revtex || revtex4; }
};

// The document version number: written only by a document's own data
// lines and kept from one import to the next (0 when the library loaded).
int& DocumentVersionNumber();
