// The arguments of the messages that report failed graphic conversions.
// A message names its values by placeholder names (string resources
// 4687 to 4691): the file, the direction (a word, or as a number the
// library's own error detail), the library and the file type's
// description. The formatter asks an argument source for each.
#pragma once

#include <cstdint>
#include <functional>

#include "TextString.h"

class FileTypeList;

class ConversionArgumentSource {
public:
    virtual ~ConversionArgumentSource() = default;
    virtual std::uint16_t MessageId() const = 0;
    virtual TextString DirectionText() const = 0;
    virtual TextString FileName() const = 0;
    virtual TextString LibraryName() const = 0;
    virtual TextString FileTypeDescription() const = 0;
    virtual TextString FileExtension() const = 0;
    virtual std::int32_t ErrorDetail() const = 0;
};

// Loads the direction words (5230 importing, 5231 exporting) and the five
// placeholder names through text (by default the resource texts);
// FreeMessageTables empties them.
void LoadMessageTables(const std::function<TextString(unsigned)>& text = {});
void FreeMessageTables();
// The direction word: 0 importing, 1 exporting.
TextString DirectionWord(int which);

// The formatter's text callback: the placeholder name compared without
// regard to case with the five names (1 file, 2 direction, 3 library,
// 5 type description; 4 and unknown names answer false). The text is
// copied when buffer is given and it is shorter than *size; *size becomes
// the text's length in every case.
bool TextArgument(char* buffer, int* size, const TextString& name, const ConversionArgumentSource* source);
// The number callback: placeholder name 2 gives the error detail.
bool NumberArgument(std::int32_t* value, const TextString& name, const ConversionArgumentSource* source);

// What a conversion failure of one graphic is known by: its picture
// record's messages, details and bindings, and its files. The service
// fills one from its graphic entry.
struct ConversionFacts {
    bool hasPictureRecord = false;
    std::uint16_t importMessage = 0;
    std::uint16_t exportMessage = 0;
    std::int32_t importDetail = 0;
    std::int32_t exportDetail = 0;
    bool hasImportBinding = false;
    bool hasExportBinding = false;
    TextString importLibrary;
    TextString exportLibrary;
    TextString sourcePath;
    TextString targetPath;
};

// The argument source of a conversion failure. Side flags: bits 1 or 4
// the import side, otherwise the export side.
class ConversionErrorReport : public ConversionArgumentSource {
public:
    ConversionErrorReport(const ConversionFacts& facts, std::uint32_t sideFlags, const FileTypeList* importTypes,
                          const FileTypeList* exportTypes, TextString libraryText = {}, TextString fileText = {});
    std::uint16_t MessageId() const override;
    TextString DirectionText() const override;
    TextString FileName() const override;
    TextString LibraryName() const override;
    TextString FileTypeDescription() const override;
    TextString FileExtension() const override;
    std::int32_t ErrorDetail() const override;

private:
    bool ImportSide() const { return (sideFlags_ & 0x5) != 0; }
    const ConversionFacts& facts_;
    std::uint32_t sideFlags_;
    const FileTypeList* importTypes_;
    const FileTypeList* exportTypes_;
    TextString libraryText_;
    TextString fileText_;
};

// The argument source of a converter library that failed to load: only
// the file type's description, when the type is known (the import type of
// the extension, else the export type).
class LibraryFailureArguments : public ConversionArgumentSource {
public:
    LibraryFailureArguments(const TextString& extension, bool typeKnown, const FileTypeList* importTypes, const FileTypeList* exportTypes);
    std::uint16_t MessageId() const override { return 0; }
    TextString DirectionText() const override { return {}; }
    TextString FileName() const override { return {}; }
    TextString LibraryName() const override { return {}; }
    TextString FileTypeDescription() const override;
    TextString FileExtension() const override { return {}; }
    std::int32_t ErrorDetail() const override { return 0; }

private:
    TextString extension_;
    bool typeKnown_;
    const FileTypeList* importTypes_;
    const FileTypeList* exportTypes_;
};

// The message: the format is the first "|"-separated field of
// argumentText, the placeholder names the fields that follow, each
// replaced by the source's value (a name the source does not answer stays
// as it is).
TextString FormatConversionMessage(const TextString& argumentText, const ConversionArgumentSource& source);
