// What a document hands a filter that writes it: the words of the options
// record read from the export settings, the defaults of the graphics
// records by export type, and the list of files the filter reports as
// written (the typesetting commands delete them again).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "TextString.h"

class IniDbase;
struct FilterOptions;

struct WrittenFileList {
    FileSpec base;
    std::vector<TextString> names;
};

// The defaults of one graphics record.
struct GraphicsDefaults {
    const char* extension = "";
    const char* alternative = "";
    int mode = 0;
    // The record's name table maps ".eps" to ".wmf".
    bool epsAsWmf = false;
};

struct GraphicsDefaultsChoice {
    GraphicsDefaults main;
    bool hasSecond = false;
    GraphicsDefaults second;
};

// Filter types as filter libraries report them.
constexpr int kExportTypePortableLatex = 2;
constexpr int kExportTypeRtf = 3;
constexpr int kExportTypeHtml = 4;

// pdf: the write is for PDF typesetting; pdfCondition: the document asked
// for PDF pictures beside the portable ones; flags3 as the options record
// holds it (bit 0: ".eps" as the alternative of portable pictures, bit 1:
// ".eps" written as ".wmf").
GraphicsDefaultsChoice ChooseGraphicsDefaults(bool pdf, int exportType, bool pdfCondition, std::uint32_t flags3);

// The option words that come from the settings alone: flags 1 bit 0,
// flags 2, 3, 4 bit 2 and 5, the four values (each only when set) and the
// text (when set). settings null: every setting missing.
void ReadExportSettings(IniDbase* settings, FilterOptions& options, TextString& text);


class DocumentProperties;
// A number stored in a property slot (as a value or as text); false when
// the slot is empty.
bool SlotNumber(DocumentProperties* properties, int slot, std::int32_t& out);

// A wrapped document's name (".rap" or ".msg").
bool IsWrappedName(const FileSpec& path);
