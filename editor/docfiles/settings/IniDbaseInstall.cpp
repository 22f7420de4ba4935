// IniDbase: installation files (".ins"): importing them into the store,
// writing them back and exporting the installation keys.
#include <unistd.h>

#include <string>
#include <string_view>

#include "FileUtil.h"
#include "AsciiText.h"
#include "TextConvert.h"
#include "TextFile.h"
#include "platform/fs/FileSystem.h"
#include "settings/IniDbase.h"

namespace {

constexpr int kHiveUser = RegistryStore::kHiveUser;
constexpr int kHiveUserThenMachine = RegistryStore::kHiveUserThenMachine;

// The cast matters where char is signed: without it a byte above 127 would be negative and count
// as a control character.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

// The text without its trailing control characters (the line ending);
// bytes above 127, such as accented letters, are kept.
TextString WithoutLineEnd(const TextString& text)
{
    // Only control characters are cut, so a trailing tab goes with the line ending but trailing
    // spaces stay part of the value: "abc \r\n" gives "abc ".
    int end = text.GetLength();
    while (end > 0 && IsControl(text[end - 1])) --end;
    return text.Left(end);
}

bool StartsWith(const TextString& text, const char* prefix) { return asciitext::StartsWith(text.view(), prefix); }

bool IsHeader(const TextString& line) { return line.GetLength() > 0 && line[0] == '['; }

// Whether a header line opens the named section: "[name]", or "[name.n]"
// for an instance of it.
bool IsHeaderOf(const TextString& line, const char* section)
{
    // The comparison respects case. For section "Tools" (length 5) the character at index 6
    // decides: "[Tools]" and "[Tools.2]" match, "[Toolsets]" does not. The length test must come
    // first, as it guarantees that index length + 1 exists.
    if (!IsHeader(line)) return false;
    const int length = TextLength(section);
    if (line.GetLength() < length + 2 || line.view().substr(1, static_cast<std::size_t>(length)) != section) return false;
    const char after = line[length + 1];
    return after == ']' || after == '.';
}

// A line as it is written back: with its own ending, or "\r\n" when it
// had none (the last line of a file), so that no two lines run together.
void AppendLine(TextString& content, const TextString& line)
{
    content.Append(line);
    const char last = line.IsEmpty() ? '\0' : line[line.GetLength() - 1];
    if (last != '\n' && last != '\r') content.AppendText("\r\n");
}

// Whether the file exists and holds exactly the given bytes.
bool HoldsExactly(const FileSpec& file, const TextString& content)
{
    // Opened with read and write sharing, so the check also works while another process has the
    // file open. A file that can't be opened counts as different.
    lwp::FileHandle in = lwp::CreateFile(file.GetText().str(), lwp::GENERIC_READ, lwp::FILE_SHARE_READ | lwp::FILE_SHARE_WRITE,
                                         lwp::OPEN_EXISTING);
    if (in == nullptr) return false;
    // Comparing sizes first avoids reading a file that can't match. Empty content matches an empty
    // file without any read.
    bool same = lwp::GetFileSize(in) == content.GetLength();
    std::string bytes(same ? static_cast<std::size_t>(content.GetLength()) : 0u, '\0');
    std::uint32_t done = 0;
    if (same && !bytes.empty())
        same = lwp::ReadFile(in, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done) && done == bytes.size();
    lwp::CloseHandle(in);
    return same && std::string_view(bytes) == content.view();
}

}  // namespace

bool IniDbase::ReadProfileLines(const FileSpec& file, ProfileLines& lines)
{
    // Earlier contents of lines are dropped even when the file can't be opened. A true result says
    // only that the file was opened; lines may still be empty.
    lines.clear();
    TextFile in(file, TextFile::kModeRead);
    if (!in.IsOpen()) return false;
    TextString line;
    while (in.ReadLine(line) == TextFile::kOk) {
        bool content = false;
        // Lines of nothing but spaces and control characters are dropped. Every stored line
        // therefore has a first character, which ImportProfileLines relies on, and the blank lines
        // that RewriteInstallationFile puts before headers don't pile up from one rewrite to the
        // next.
        for (int i = 0; i < line.GetLength() && !content; ++i) content = line[i] != ' ' && !IsControl(line[i]);
        if (content) lines.push_back(line);
    }
    return true;
}

bool IniDbase::FindProfileValue(const ProfileLines& lines, const char* section, const char* key, TextString& out)
{
    // The first matching line wins, also across several headers of the same section. When nothing
    // matches, out keeps its old value.
    const int keyLength = TextLength(key);
    bool inSection = false;
    for (const TextString& line : lines) {
        if (IsHeader(line)) {
            inSection = IsHeaderOf(line, section);
            continue;
        }
        if (!inSection || !StartsWith(line, key)) continue;
        // The search begins behind the key and stops at the first '=', so further ones belong to
        // the value: "key=a=b" gives "a=b".
        const int equals = line.Find('=', keyLength);
        if (equals < 0) continue;
        out = WithoutLineEnd(line.Mid(equals + 1));
        return true;
    }
    return false;
}

void IniDbase::ImportProfileLines(const ProfileLines& lines, int mode)
{
    // The mode may come straight from the text of a file, so a number that is neither import mode
    // does nothing here.
    if (mode != kImportOverwrite && mode != kImportMissing) return;
    TextString section;
    for (const TextString& line : lines) {
        if (IsHeader(line)) {
            const int close = line.Find(']');
            // For "[Tools]" the bracket is at index 6 and 5 characters are taken. Without a
            // closing bracket the rest of the line is the name.
            section = close < 0 ? WithoutLineEnd(line.Mid(1)) : line.MidCount(1, close - 1);
            const int point = section.Find('.');
            if (point >= 0) section = section.Left(point);
            continue;
        }
        if (line[0] == ';') continue;
        const int equals = line.Find('=');
        // Skips lines without '=' and lines with nothing before it.
        if (equals <= 0) continue;
        const int point = line.Find('.');
        TextString name;
        int instance = IniKey::kNone;
        // A point counts as the instance separator only when it stands before the '='; in
        // "Path=a.b" it is part of the value. "Size.12=5" has its point at 4 and '=' at 7, so two
        // digits are read and the instance is 12. At most four digits are used.
        if (point >= 0 && point < equals) {
            name = line.Left(point);
            const int digits = equals - point - 1 < 4 ? equals - point - 1 : 4;
            instance = TextToInt(line.MidCount(point + 1, digits).c_str());
        } else {
            name = line.Left(equals);
        }
        IniKey key;
        key.SetPart(IniKey::kSection, section.c_str(), IniKey::kNone);
        key.SetPart(IniKey::kKey, name.c_str(), instance);
        const TextString value = WithoutLineEnd(line.Mid(equals + 1));
        TextString existing;
        // A value in either the user or the machine hive counts as present, but the import writes
        // to the user hive only.
        if (mode == kImportMissing && StoreRead(key, existing, kHiveUserThenMachine)) continue;
        StoreWrite(key, value, kHiveUser);
    }
}

bool IniDbase::ImportProfileFile(const FileSpec& file, int mode)
{
    // The result tells whether the file supplied any lines, not whether a value was stored.
    if (!FileExists(file)) return false;
    ProfileLines lines;
    if (!ReadProfileLines(file, lines)) return false;
    ImportProfileLines(lines, mode);
    return !lines.empty();
}

bool IniDbase::MergeServerFile(std::int32_t lastStamp, std::int32_t& stamp)
{
    std::int32_t fileStamp = -1;
    {
        // The inner block closes the file once its time is known, before ReadProfileLines opens it
        // again.
        TextFile server(installationFile_, TextFile::kModeRead);
        if (!server.IsOpen()) return false;
        fileStamp = server.GetTime();
    }
    // A last stamp of 0 means none is recorded, so the file is merged whatever its time. An equal
    // stamp means this state of the file was merged before.
    if (lastStamp != 0 && lastStamp == fileStamp) return false;
    ProfileLines lines;
    if (!ReadProfileLines(installationFile_, lines)) return false;
    // Fills gaps only, so values already in the store win over the server's.
    ImportProfileLines(lines, kImportMissing);
    stamp = fileStamp;
    return !lines.empty();
}

void IniDbase::ImportInstallationFiles(bool forced)
{
    const bool named = !namedFile_.IsEmpty();
    // With a named file, that one is the working copy and the installation file acts as the
    // server's, merged into the store. Without one, the installation file itself is imported and
    // rewritten.
    const FileSpec& working = named ? namedFile_ : installationFile_;
    if (working.IsEmpty()) return;
    if (!FileExists(working)) {
        // With no file to import, one is created from the installation keys now in the store.
        ExportInstallationFile(working, true);
        return;
    }
    ProfileLines lines;
    if (!ReadProfileLines(working, lines)) {
        ExportInstallationFile(working, false);
        return;
    }

    bool rewrite = false;
    std::int32_t stamp = 0;
    bool haveStamp = false;
    if (named && FileExists(installationFile_)) {
        TextString text;
        const std::int32_t last = FindProfileValue(lines, installationText_, stampText_, text) ? TextToInt(text.c_str()) : 0;
        // The merge runs before the working file is imported: in overwrite mode the working file's
        // values then replace the server's where both have the key.
        if (MergeServerFile(last, stamp)) {
            rewrite = true;
            haveStamp = true;
        }
    }

    int mode = kImportOverwrite;
    TextString text;
    // A rewritten file carries mode 0, so its lines aren't imported at the next start. A forced
    // call ignores the entry and overwrites.
    if (!forced && FindProfileValue(lines, installationText_, moveText_, text)) mode = TextToInt(text.c_str());
    if (mode != kImportNone) {
        ImportProfileLines(lines, mode);
        rewrite = true;
        // The language file comes last: in overwrite mode its values win, in missing mode it only
        // fills what is left. The comparisons keep a file already handled above from being
        // imported a second time.
        if (!languageFile_.IsEmpty() && languageFile_.Compare(installationFile_) != 0 && languageFile_.Compare(namedFile_) != 0)
            ImportProfileFile(languageFile_, mode);
    }
    // Also needed when only the server merge took place, so that its new stamp is recorded and the
    // same file isn't merged again.
    if (rewrite) RewriteInstallationFile(lines, working, haveStamp ? &stamp : nullptr);
}

bool IniDbase::RewriteInstallationFile(const ProfileLines& lines, const FileSpec& file, const std::int32_t* stamp)
{
    // An index of lines.size() means there is no such section; the last loop then copies all
    // lines, and neither mode nor stamp is written.
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size() && header == lines.size(); ++i) {
        if (IsHeaderOf(lines[i], installationText_)) header = i;
    }
    std::size_t sectionEnd = header;
    TextString content;
    if (header < lines.size()) {
        // The import mode and the server stamp lead the section, so that
        // the next start imports nothing more unless the file is changed.
        AppendLine(content, lines[header]);
        content.Append(moveText_);
        content.AppendText("=0\r\n");
        if (stamp) {
            content.Append(stampText_);
            content.Append(FormatText("=%d\r\n", *stamp));
        }
        for (sectionEnd = header + 1; sectionEnd < lines.size() && !IsHeader(lines[sectionEnd]); ++sectionEnd) {
            const TextString& line = lines[sectionEnd];
            // The old mode line is replaced by the one written above. The old stamp line is
            // dropped only when a new stamp is given; otherwise it must survive, or the next start
            // would merge the server file again.
            if (StartsWith(line, moveText_) || (stamp && StartsWith(line, stampText_))) continue;
            AppendLine(content, line);
        }
        IniKey key;
        key.SetPart(IniKey::kSection, installationText_, IniKey::kNone);
        key.SetPart(IniKey::kKey, moveText_, IniKey::kNone);
        // The import may have put the file's former mode into the store, so the store gets the
        // same 0 as the file.
        StoreWrite(key, "0", kHiveUser);
        if (stamp) {
            key.SetPart(IniKey::kKey, stampText_, IniKey::kNone);
            StoreWrite(key, IntToText(*stamp), kHiveUser);
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The installation section has already been written at the top, so its lines are left out
        // here; the other sections keep their order.
        if (i >= header && i < sectionEnd) continue;
        if (IsHeader(lines[i])) content.AppendText("\r\n");
        AppendLine(content, lines[i]);
    }
    return WriteFileAtomically(file, content);
}

bool IniDbase::ExportInstallationFile(const FileSpec& file, bool create)
{
    if (!schema_) return false;
    if (!create && !FileExists(file)) return false;
    TextString content;
    int sectionId = 0;
    int sectionKind = 0;
    bool headerWritten = false;
    std::uint32_t position = 0;
    for (;;) {
        const int kind = Word(position);
        if (kind == 0) break;
        if (kind == 1 || kind == 2) {
            const int words = kind == 1 ? 6 : 5;
            if (!RecordFits(position, words)) break;
            sectionKind = kind;
            sectionId = Word(position + 2);
            headerWritten = false;
            // Positions are bytes and words take two: a kind 1 record advances by 12, a kind 2
            // record by 10.
            position += 2u * static_cast<std::uint32_t>(words);
            continue;
        }
        const std::optional<SchemaKeyRecord> record = KeyRecordAt(position);
        if (!record) break;
        // Advanced before the filters below, since each continue must already point at the next
        // record. Kind 4 has eight words, the other key records six.
        position += record->kind == 4 ? 16u : 12u;
        // Only kinds 4 and 6 with the installation bit, under a kind 2 section, are exported:
        // flags 2 or 3 pass, flags 1 does not.
        if (sectionKind != 2 || (record->kind != 4 && record->kind != 6) || !(record->flags & kInstallationKey)) continue;
        IniKey key(sectionId, record->keyId);
        if (record->instance != kNoInstance) key.SetPart(IniKey::kKey, nullptr, record->instance);
        TextString value;
        if (!StoreRead(key, value, kHiveUserThenMachine)) continue;
        // A line break would split the value over lines of the file.
        if (value.FindOneOf("\r\n") >= 0) continue;
        // The header waits for the first value, so a section with nothing to export leaves no
        // empty header.
        if (!headerWritten) {
            TextString section;
            key.SectionName(section);
            content.AppendText("\r\n[");
            content.Append(section);
            content.AppendText("]\r\n");
            headerWritten = true;
        }
        key.Format(content, false);
        content.AppendChar('=');
        content.Append(value);
        content.AppendText("\r\n");
    }
    return WriteFileAtomically(file, content);
}

bool IniDbase::WriteFileAtomically(const FileSpec& file, const TextString& content)
{
    if (file.IsEmpty() || file.IsUrl()) return false;
    // A file that already holds these bytes is left alone: a start that
    // changes nothing does not touch it (its time is the server stamp
    // other installations compare).
    if (HoldsExactly(file, content)) return true;
    // The temporary file lies beside the target, and the process id keeps two running processes
    // from writing to the same one.
    const FileSpec temp(TextString::ConcatText(file.GetText(), FormatText(".%d.tmp", static_cast<int>(getpid()))));
    bool written = false;
    {
        TextFile out(temp, TextFile::kModeWrite | TextFile::kModeCreate);
        int count = 0;
        written = out.IsOpen() && out.WriteString(content, count) == TextFile::kOk && count == content.GetLength();
    }
    // The buffer is written out when the file closes: the size tells
    // whether all of it arrived.
    written = written && GetFileSizeOf(temp) == content.GetLength() && lwp::ReplaceFile(temp.GetText().str(), file.GetText().str());
    // On failure the target isn't replaced, and the partial temporary file is removed.
    if (!written) DeletePath(temp);
    return written;
}
