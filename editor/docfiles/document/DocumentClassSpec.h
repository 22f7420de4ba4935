// DocumentClassSpec: the class line of a document (\documentclass or
// \documentstyle) held in parsed form, with the package list of its
// \usepackage lines and the text carried with the class line.
//
// Its nine parts are addressed by number:
//   0 the text carried with the class line     1 the marker option (9 chars)
//   2 the class name (31 chars)                 3 the class options
//   4 the text in brackets after the class name (15 chars)
//   5 the package list: [options]{name} or {name} items joined with ";"
//   6, 7, 8 texts kept for the class and package option dialogs
// Parts 1, 2 and 4 live in fixed fields; longer texts are cut to fit.
#pragma once

#include <cstdint>

#include "ByteBuffer.h"
#include "TextString.h"

class FilterInfo;

class DocumentClassSpec {
public:
    static constexpr std::int16_t kKindStyle = 1;  // \documentstyle
    static constexpr std::int16_t kKindClass = 2;  // \documentclass
    static constexpr int kPartCount = 9;
    static constexpr int kMarkerSize = 10;
    static constexpr int kClassNameSize = 32;
    static constexpr int kReleaseSize = 16;

    DocumentClassSpec() { Init(); }
    DocumentClassSpec(const DocumentClassSpec& other) { Copy(other); }
    DocumentClassSpec& operator=(const DocumentClassSpec& other);

    void Init();
    void Free();
    void Copy(const DocumentClassSpec& other);
    // Parses a class line with the kind found in it.
    void FromText(const char* text);
    // The class line of slot 3, the carried text of slot 25 and the
    // packages of slot 4.
    void FromFilterInfo(const FilterInfo& info);

    // kind 0: 2 when the text holds "\documentclass", else 1.
    void Parse(const char* text, int kind);
    void ParseOptions(const char* text, int length, bool keepMarkers);
    void ParsePackages(const char* text, int length);
    void UpdateHyperref();

    // Slot 3 (the line), 25 (part 0) and 4 (the \usepackage lines).
    void WriteClassLine(FilterInfo& info) const;
    // The package items, each after prefix, separated by separator.
    void WriteList(TextString& out, const char* prefix, const char* separator) const;

    // The part cut to size - 1 characters and terminated; false for an empty
    // part, a part above 8 or a buffer of no size.
    bool GetText(int part, char* buffer, int size) const;
    TextString Text(int part) const;
    // Null text empties the part.
    void SetText(const char* text, int part);

    std::int16_t Kind() const { return kind_; }
    void SetKind(std::int16_t kind) { kind_ = kind; }
    bool HasHyperref() const { return hyperref_ != 0; }

    // Record form: 16-bit kind, hyperref byte, nine counted strings (16-bit
    // length, bytes) in the order 0, 1, 2, 4, 3, 5, 6, 7, 8.
    void Write(ByteBuffer& buffer) const;
    // Reads the record form at position (moved past it); false when the
    // record is cut short.
    bool Read(const ByteBuffer& buffer, std::uint32_t& position);

private:
    static void SetField(char* field, int size, const char* text, int length);

    std::int16_t kind_ = kKindClass;
    TextString carried_;  // part 0
    char marker_[kMarkerSize] = {};  // part 1
    char className_[kClassNameSize] = {};  // part 2
    char release_[kReleaseSize] = {};  // part 4
    TextString options_;  // part 3
    TextString packages_;  // part 5
    TextString extra_[3];  // parts 6-8
    std::uint8_t hyperref_ = 0;
};
