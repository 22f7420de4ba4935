/*
 * Supplies the values that replace the placeholders in messages about failed graphic conversions.
 * LoadMessageTables must run first: until then no placeholder name is recognised and the direction
 * words are empty. FormatConversionMessage passes the argument source through the formatter's user
 * data to two callbacks, which turn a name into its index and ask the source for the matching
 * value. One source answers from the facts of a failed conversion, which it holds by reference and
 * which must therefore outlive it; the other knows only a file type.
 */
#include "ConversionMessages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "FileTypeList.h"
#include "TextConvert.h"

namespace {

constexpr unsigned kDirectionIds[] = {5230, 5231};
constexpr unsigned kNameIds[] = {4687, 4688, 4689, 4690, 4691};

// The table is built on first use and shared without a lock, so it must not be reloaded while
// another thread formats a message.
std::vector<TextString>& Directions()
{
    static std::vector<TextString> words;
    return words;
}

std::vector<TextString>& Names()
{
    static std::vector<TextString> names;
    return names;
}

// 1 to 5 for the placeholder names, 0 for any other.
int NameIndex(const TextString& name)
{
    const std::vector<TextString>& names = Names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An empty entry is passed over, so that a name that failed to load cannot match an empty
        // field. With duplicates the lowest index wins.
        if (!names[i].IsEmpty() && name.CompareNoCase(names[i].c_str()) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
}

// The extension with its dot of the last component of path, or empty.
TextString ExtensionOf(const TextString& path)
{
    const std::string text = path.c_str();
    const std::size_t slash = text.find_last_of("/\\");
    const std::size_t dot = text.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/file" has no extension, while
    // "a.b/file.x" gives ".x".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return TextString(text.substr(dot).c_str());
}

// The description (the text before the first comma) of the type whose
// extension field is extension.
TextString DescriptionFor(const FileTypeList* list, const TextString& extension)
{
    if (!list || extension.IsEmpty()) return {};
    const FileType* type = list->FindEntry(extension, 5, -1);
    if (!type) return {};
    const TextString& text = type->Text();
    const int comma = text.Find(',');
    // Without a comma the whole text serves as the description.
    return comma < 0 ? text : text.Left(comma);
}

}  // namespace

void LoadMessageTables(const std::function<TextString(unsigned)>& text)
{
    auto load = [&](unsigned id) { return id == 0 ? TextString() : text ? text(id) : GetResText(id); };
    // Clearing first lets a second load replace the words instead of adding to them. The order of
    // loading fixes the indexes that DirectionWord and NameIndex work with.
    Directions().clear();
    for (unsigned id : kDirectionIds) Directions().push_back(load(id));
    Names().clear();
    for (unsigned id : kNameIds) Names().push_back(load(id));
}

void FreeMessageTables()
{
    Directions().clear();
    Names().clear();
}

TextString DirectionWord(int which)
{
    const std::vector<TextString>& words = Directions();
    return which >= 0 && static_cast<std::size_t>(which) < words.size() ? words[which] : TextString();
}

bool TextArgument(char* buffer, int* size, const TextString& name, const ConversionArgumentSource* source)
{
    // This return and the one for an unanswered name leave *size untouched, so the caller has to
    // give it a value beforehand.
    if (!size || !source) return false;
    TextString text;
    switch (NameIndex(name)) {
    case 1: text = source->FileName(); break;
    case 2: text = source->DirectionText(); break;
    case 3: text = source->LibraryName(); break;
    case 5: text = source->FileTypeDescription(); break;
    default: return false;
    }
    const int length = text.GetLength();
    bool copied = false;
    // The length must be strictly smaller, because the closing null is copied too: a text of 9
    // characters needs a size of at least 10. A text that does not fit is not cut; the caller gets
    // false and the length needed.
    if (buffer && length < *size) {
        std::memcpy(buffer, text.c_str(), static_cast<std::size_t>(length) + 1);
        copied = true;
    }
    *size = length;
    return copied;
}

bool NumberArgument(std::int32_t* value, const TextString& name, const ConversionArgumentSource* source)
{
    // Name 2 serves both callbacks: as text it gives the direction word, as a number the error
    // detail.
    if (!value || !source || NameIndex(name) != 2) return false;
    *value = source->ErrorDetail();
    return true;
}

// ---- ConversionErrorReport ----

ConversionErrorReport::ConversionErrorReport(const ConversionFacts& facts, std::uint32_t sideFlags, const FileTypeList* importTypes,
                                             const FileTypeList* exportTypes, TextString libraryText, TextString fileText)
    : facts_(facts), sideFlags_(sideFlags), importTypes_(importTypes), exportTypes_(exportTypes), libraryText_(std::move(libraryText)),
      fileText_(std::move(fileText))
{}

std::uint16_t ConversionErrorReport::MessageId() const
{
    if (!facts_.hasPictureRecord) return 0;
    return ImportSide() ? facts_.importMessage : facts_.exportMessage;
}

TextString ConversionErrorReport::DirectionText() const
{
    if (!facts_.hasPictureRecord) return {};
    return DirectionWord(ImportSide() ? 0 : 1);
}

TextString ConversionErrorReport::FileName() const
{
    // A text given at construction wins, even without a picture record. After it an export prefers
    // the target path and falls back to the source path.
    if (!fileText_.IsEmpty()) return fileText_;
    if (!facts_.hasPictureRecord) return {};
    if (!ImportSide() && !facts_.targetPath.IsEmpty()) return facts_.targetPath;
    return facts_.sourcePath;
}

TextString ConversionErrorReport::LibraryName() const
{
    if (!libraryText_.IsEmpty()) return libraryText_;
    if (ImportSide()) return facts_.hasImportBinding ? facts_.importLibrary : TextString();
    return facts_.hasExportBinding ? facts_.exportLibrary : TextString();
}

TextString ConversionErrorReport::FileTypeDescription() const
{
    const TextString extension = FileExtension();
    if (extension.IsEmpty() || (!facts_.hasImportBinding && !facts_.hasExportBinding)) return {};
    // The low 16 bits are compared as a whole value: 0x10001 counts as 1, while 3 gives no
    // description.
    const std::uint32_t side = sideFlags_ & 0xFFFF;
    if (side == 1 || side == 4) return DescriptionFor(importTypes_, extension);
    if (side == 2) return DescriptionFor(exportTypes_, extension);
    return {};
}

TextString ConversionErrorReport::FileExtension() const
{
    // Works from the paths alone; a file text given at construction has no influence on the type.
    if (!ImportSide() && !facts_.targetPath.IsEmpty()) return ExtensionOf(facts_.targetPath);
    return ExtensionOf(facts_.sourcePath);
}

std::int32_t ConversionErrorReport::ErrorDetail() const { return ImportSide() ? facts_.importDetail : facts_.exportDetail; }

// ---- LibraryFailureArguments ----

LibraryFailureArguments::LibraryFailureArguments(const TextString& extension, bool typeKnown, const FileTypeList* importTypes,
                                                 const FileTypeList* exportTypes)
    : extension_(extension), typeKnown_(typeKnown), importTypes_(importTypes), exportTypes_(exportTypes)
{}

TextString LibraryFailureArguments::FileTypeDescription() const
{
    if (!typeKnown_) return {};
    TextString text = DescriptionFor(importTypes_, extension_);
    // The export list is asked only when the import list yields no text.
    return text.IsEmpty() ? DescriptionFor(exportTypes_, extension_) : text;
}

// ---- Formatting ----

namespace {

// Two calls: without a buffer the length is asked, then the text is
// written. A name the source does not answer is written as it stands.
void StringConverter(char* buffer, int* length, const TextString& field, uintptr_t userData)
{
    // The cast must name the same base class whose address FormatConversionMessage stored.
    const auto* source = reinterpret_cast<const ConversionArgumentSource*>(userData);
    int size = 0;
    TextArgument(nullptr, &size, field, source);
    const int index = NameIndex(field);
    // Has to agree with the cases of TextArgument: index 0 is an unknown name and 4 has no answer
    // there.
    const bool answered = source && index != 0 && index != 4;
    if (!buffer) {
        *length = answered ? size : field.GetLength();
        return;
    }
    if (answered && TextArgument(buffer, length, field, source)) return;
    // An answer that does not fit leaves an empty string, not a shortened one; only an unanswered
    // name is copied.
    const TextString& kept = answered ? TextString() : field;
    // Keeps one byte for the closing null: with a length of 6, a name of 9 characters is cut to 5.
    // The length reported by the first call does not count that null, and the buffer needs at
    // least one byte.
    const int n = std::max(0, std::min(*length - 1, kept.GetLength()));
    std::memcpy(buffer, kept.c_str(), static_cast<std::size_t>(n));
    buffer[n] = 0;
}

void IntConverter(std::int32_t* value, const TextString& field, uintptr_t userData)
{
    // An unanswered number becomes 0, so the formatter does not read an unset value.
    if (!NumberArgument(value, field, reinterpret_cast<const ConversionArgumentSource*>(userData))) *value = 0;
}

}  // namespace

TextString FormatConversionMessage(const TextString& argumentText, const ConversionArgumentSource& source)
{
    FormatArgConverters converters{};
    converters.delimiter = '|';
    converters.stringConverter = StringConverter;
    converters.intConverter = IntConverter;
    converters.userData = reinterpret_cast<uintptr_t>(&source);
    TextString out;
    FormatTextArgs(converters, out, argumentText);
    return out;
}
