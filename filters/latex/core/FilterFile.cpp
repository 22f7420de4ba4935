#include "FilterFile.h"

#include <cstring>
#include <strings.h>

#include "ByteBuffer.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "TextConvert.h"
#include "TextFile.h"
#include "platform/codepage/CodePage.h"

namespace {

constexpr int kSettingsBufferSize = 4096;

// "[" + section + "]" at the start of the line, the name in any case;
// anything may follow the "]".
bool IsSectionHeader(const TextString& line, const char* section)
{
    const int length = static_cast<int>(std::strlen(section));
    if (line.GetLength() < length + 2 || line[0] != '[') return false;
    return strncasecmp(line.c_str() + 1, section, static_cast<size_t>(length)) == 0 && line[length + 1] == ']';
}

}  // namespace

bool ReadSettingsSection(const FileSpec& settingsPath, const char* section, std::vector<TextString>& entries)
{
    if (!section || settingsPath.IsEmpty()) return false;
    TextFile file(settingsPath, TextFile::kModeRead, kSettingsBufferSize);
    if (!file.IsOpen()) return false;
    TextString line;
    bool inSection = false;
    while (file.ReadLine(line) == TextFile::kOk) {
        if (!inSection) {
            inSection = IsSectionHeader(line, section);
            continue;
        }
        line.Trim();
        if (line.IsEmpty() || line[0] == ';') continue;
        if (line[0] == '[') break;
        entries.push_back(line);
    }
    return true;
}

bool CommandSet::Load(const FileSpec& settingsPath, const char* section)
{
    std::vector<TextString> entries;
    ReadSettingsSection(settingsPath, section, entries);
    for (const TextString& entry : entries) names_.insert(entry.str());
    return !names_.empty();
}

bool CommandSet::Contains(const char* name, int length) const
{
    if (!name || length < 0) return false;
    return Contains(std::string_view(name, static_cast<size_t>(length)));
}

bool ClassNameList::Load(const FileSpec& settingsPath, const char* section)
{
    ReadSettingsSection(settingsPath, section, entries_);
    return !entries_.empty();
}

LinkTargetMap::LinkTargetMap(const ByteBuffer* buffer)
{
    if (!buffer) return;
    int position = 0;
    TextString name;
    TextString flags;
    // Pairs of zero-terminated texts; an empty text ends the list.
    while (ReadBufferText(*buffer, position, name) && ReadBufferText(*buffer, position, flags)) {
        std::uint32_t value = static_cast<std::uint32_t>(HexTextToInt(flags.c_str()));
        auto it = targets_.find(name.str());
        if (it != targets_.end()) it->second |= value;
        else targets_.emplace(name.str(), value);
    }
}

std::uint32_t LinkTargetMap::Flags(const char* name) const
{
    if (!name) return 0;
    auto it = targets_.find(name);
    return it == targets_.end() ? 0 : it->second;
}

bool LinkTargetMap::TestBit0(const char* name) const { return (Flags(name) & 0x1) != 0; }

bool LinkTargetMap::TestBits2to5(const char* name) const { return (Flags(name) & 0x3C) != 0; }

FilterFileState::FilterFileState() = default;
FilterFileState::~FilterFileState() = default;

void FilterFileState::SetCodePageState(std::uint32_t codePage, bool doubleByte, bool systemConversion)
{
    codePage_ = codePage;
    doubleByte_ = doubleByte ? 1 : 0;
    systemConversion_ = systemConversion ? 1 : 0;
}

int FilterFileState::Open(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text1,
                          const TextString& text2, FilterOptions* options, ByteBuffer* tokenBuffer, const TextString& extra)
{
    options_ = options;
    settingsPath_ = settings;
    ReleaseSettingsTables();
    // What an earlier file's options asked for (a PDF save) does not carry
    // over to this one.
    saveMode_ = 1;
    extraPreambleFlag_ = 0;
    extraPreamble_.Empty();

    const std::uint32_t codePage = lwp::GetAnsiCodePage();
    SetCodePageState(codePage, lwp::IsDbcsCodePage(codePage), lwp::IsValidCodePage(codePage));

    if (options) {
        if (options->savePdf) saveMode_ = 2;
        if (options->hasExtraPreamble) {
            extraPreambleFlag_ = 1;
            const FilterOptionText& text = options->extraPreamble;
            if (text.text && text.length > 0) extraPreamble_ = TextString(text.text, text.length);
            else extraPreamble_.Empty();
        }
    }

    if (direction) {
        // The reader always takes its settings from "latex.dat" in the
        // folder of the settings path it was given.
        const TextString fileName = settingsPath_.GetFileName(false).GetText();
        if (fileName.CompareNoCase(kSettingsFileName) != 0)
            settingsPath_ = FileSpec(settingsPath_.GetDirectory(), TextString(kSettingsFileName));
        return OpenNativeReader(path, text1, text2);
    }

    if (!linkTargets_) linkTargets_ = std::make_unique<LinkTargetMap>(tokenBuffer);
    if (!writer_ || !writer_->open) return 0;
    return writer_->open(path, settingsPath_, text1, text2, extra);
}

int FilterFileState::Close(std::uint8_t direction, int* count)
{
    ReleaseSettingsTables();
    linkTargets_.reset();
    int result = -1;  // nothing was written: the save failed
    if (direction) result = CloseNativeReader(count);
    else if (writer_ && writer_->close) result = writer_->close(count);
    // The caller's options are lent for the open file only: kept, they
    // would answer for the next file after their owner is gone.
    options_ = nullptr;
    return result;
}

// Every file opened in this library reads the settings tables it needs
// from its own settings file: the editor keeps the library loaded between
// a document's import and its saves, and tables left from an earlier file
// (or found absent then) must not answer for this one.
void FilterFileState::ReleaseSettingsTables()
{
    for (auto& set : commandSets_) set.reset();
    for (auto& list : classLists_) list.reset();
    for (auto& flag : loaded_) flag = false;
}

const CommandSet* FilterFileState::Commands(SettingsTable table)
{
    static constexpr const char* kSections[3] = {kSectionMovingCommand, kSectionDoProtect, kSectionFragileCommand};
    const int index = static_cast<int>(table);
    if (index < 0 || index > 2) return nullptr;
    if (!commandSets_[index] && !loaded_[index]) {
        loaded_[index] = true;
        auto set = std::make_unique<CommandSet>();
        if (set->Load(settingsPath_, kSections[index])) commandSets_[index] = std::move(set);
    }
    return commandSets_[index].get();
}

const ClassNameList* FilterFileState::ClassNames(SettingsTable table)
{
    static constexpr const char* kSections[2] = {kSectionAmsBasedStyles, kSectionRevtex4Style};
    const int index = static_cast<int>(table) - static_cast<int>(SettingsTable::AmsBasedStyles);
    if (index < 0 || index > 1) return nullptr;
    if (!classLists_[index] && !loaded_[3 + index]) {
        loaded_[3 + index] = true;
        auto list = std::make_unique<ClassNameList>();
        if (list->Load(settingsPath_, kSections[index])) classLists_[index] = std::move(list);
    }
    return classLists_[index].get();
}

FilterFileState& CurrentFilterFile()
{
    static FilterFileState state;
    return state;
}

int OpenFilterFile(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text1, const TextString& text2,
                   FilterOptions* options, ByteBuffer* tokenBuffer, const TextString& extra)
{
    return CurrentFilterFile().Open(path, settings, direction, text1, text2, options, tokenBuffer, extra);
}

int CloseFilterFile(std::uint8_t direction, int* count) { return CurrentFilterFile().Close(direction, count); }
