/*
 * Splits TeX file names, finds files on disk and moves bytes in and out for the engine. A FileName
 * collects characters and is cut into area, name and extension on demand; PackFileName joins the
 * parts again, and SearchInputPath turns the result into a native path. Input is then read whole
 * into memory and handed out byte by byte, while output goes straight to a C file. The message
 * capture and the working folder are shared by the whole process.
 */
#include "mathprep/io/ByteFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/fs/FileSystem.h"

namespace mathprep {

namespace {
std::string* g_capture = nullptr;
std::string g_workingFolder;

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> ExistingFile(const std::string& path)
{
    auto native = lwp::ToNativePath(path);
    if (native && IsRegularFile(*native)) return native;
    return std::nullopt;
}
}  // namespace

void Message(const std::string& text)
{
    if (g_capture) {
        g_capture->append(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

// The string is borrowed, not copied: it must outlive the capture, and passing null sends messages
// to standard output again.
void SetMessageCapture(std::string* capture) { g_capture = capture; }

// The result of AddNameChar is ignored, so characters it refuses drop out: "a b" becomes "ab".
FileName::FileName(const std::string& text)
{
    for (char c : text) AddNameChar(static_cast<unsigned char>(c));
}

// False means the character cannot belong to a name, and leaves the name unchanged. A slash is
// stored as a backslash, and the last slash and last period are remembered by position for
// EndName.
bool FileName::AddNameChar(uint32_t code)
{
    if (code > 255) return false;
    if (code == ' ' || code == '{' || code == '}' || code == '[' || code == ']') return false;
    char c = static_cast<char>(code);
    if (code == '/') {
        areaDelimiter_ = static_cast<int>(full_.size());
        c = '\\';
    } else if (code == '.') {
        extensionDelimiter_ = static_cast<int>(full_.size());
    }
    full_.push_back(c);
    split_ = false;
    return true;
}

// Cuts the text at the remembered positions: "dir/sub/file.tex" gives area dir\sub, name file and
// extension tex. The cut is kept until AddNameChar adds a character and clears split_.
void FileName::EndName()
{
    if (split_) return;
    int n = static_cast<int>(full_.size());
    area_ = areaDelimiter_ >= 0 ? full_.substr(0, areaDelimiter_) : std::string();
    int nameStart = areaDelimiter_ >= 0 ? areaDelimiter_ + 1 : 0;
    extension_ = extensionDelimiter_ >= 0 ? full_.substr(extensionDelimiter_ + 1) : std::string();
    int nameEnd = extensionDelimiter_ >= 0 ? extensionDelimiter_ : n;
    name_ = nameEnd - nameStart > 0 ? full_.substr(nameStart, nameEnd - nameStart) : std::string();
    split_ = true;
}

std::string PackFileName(const std::string& area, const std::string& name, const std::string& extension, bool prefixed)
{
    std::string out = area;
    if (!area.empty()) out += '\\';
    if (prefixed) out += "zks-";
    out += name;
    if (!extension.empty()) out += '.' + extension;
    return out;
}

// The path as given wins over the folders of the variable, which are tried from left to right.
// Empty entries between semicolons are skipped.
std::optional<std::string> SearchInputPath(const std::string& path)
{
    if (auto found = ExistingFile(path)) return found;
    const char* var = std::getenv("ZKSTEXINPUT");
    if (!var) return std::nullopt;
    std::string folders = var;
    size_t pos = 0;
    while (pos <= folders.size()) {
        size_t end = folders.find(';', pos);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(pos, end - pos);
        if (!folder.empty()) {
            std::string candidate = folder;
            if (candidate.back() != '/' && candidate.back() != '\\') candidate += '/';
            candidate += path;
            if (auto found = ExistingFile(candidate)) return found;
        }
        pos = end + 1;
    }
    return std::nullopt;
}

bool RecordWorkingFolder()
{
    char buffer[200];
    if (!::getcwd(buffer, sizeof buffer)) {
        Message("\nCould not set CWD");
        return false;
    }
    g_workingFolder = buffer;
    return true;
}

const std::string& WorkingFolder() { return g_workingFolder; }

bool InputByteFile::OpenInputOnSearchPath(FileName& name)
{
    nameText_ = name.FullText();
    line_ = 1;
    open_ = false;
    data_.clear();
    pos_ = 0;
    std::string extension = name.Extension().empty() ? "tex" : name.Extension();
    // The name with the "zks-" prefix is searched along the whole path first, so such a file takes
    // the place of the plain one wherever either lies.
    auto found = SearchInputPath(PackFileName(name.Area(), name.Name(), extension, true));
    std::string plain = PackFileName(name.Area(), name.Name(), extension, false);
    if (!found) found = SearchInputPath(plain);
    if (!found) {
        Message("\nNo coverage: " + plain);
        return false;
    }
    std::ifstream in(*found, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    data_ = bytes.str();
    open_ = true;
    return true;
}

void InputByteFile::OpenMemory(std::string name, std::string bytes)
{
    nameText_ = std::move(name);
    data_ = std::move(bytes);
    pos_ = 0;
    line_ = 1;
    open_ = true;
}

uint8_t InputByteFile::GetByte()
{
    // Past the end the value 255 stands in, as a read past the end gives.
    if (pos_ >= data_.size()) return 255;
    uint8_t b = static_cast<uint8_t>(data_[pos_++]);
    if (b == '\n') ++line_;
    return b;
}

OutputByteFile::~OutputByteFile() { Close(); }

bool OutputByteFile::OpenOutputOnSearchPath(FileName& name)
{
    Close();
    nameText_ = name.FullText();
    line_ = 1;
    std::string extension = name.Extension().empty() ? "tex" : name.Extension();
    // SearchInputPath returns only files that exist, so this opens an existing file, and "wb"
    // empties it; a name not found gives false.
    auto found = SearchInputPath(PackFileName(name.Area(), name.Name(), extension, false));
    if (!found) return false;
    file_ = std::fopen(found->c_str(), "wb");
    return file_ != nullptr;
}

void OutputByteFile::Close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void OutputByteFile::PutByte(uint8_t b)
{
    // Without an open file the byte is dropped silently and the line count stays as it is.
    if (!file_) return;
    std::fputc(b, file_);
    if (b == '\n') ++line_;
}

void OutputByteFile::PutString(StrNumber s)
{
    int n = g_pool.StringLength(s);
    for (int i = 0; i < n; ++i) PutByte(static_cast<uint8_t>(g_pool.StringChar(s, i)));
}

}  // namespace mathprep
