/*
 * Turns the picture chosen by Select into a file path. FullPath joins FolderPath, which may create
 * the subfolder on disk or clear its name, to FileName. Select fills the current picture from the
 * defaults, so these must be set before it runs.
 */
#include "GraphicsState.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string GraphicsState::FolderPath()
{
    fs::path folder = fs::path(basePath).parent_path();
    if (!subfolder.empty()) {
        std::error_code error;
        // A failure to create lands in error; the directory test below decides.
        fs::create_directories(folder / subfolder, error);
        if (fs::is_directory(folder / subfolder, error)) folder /= subfolder;
        else subfolder.clear();
    }
    std::string text = folder.string();
    if (!text.empty() && text.back() != '/') text += '/';
    return text;
}

std::string GraphicsState::FileName() const
{
    if (!current.name.empty()) return current.name;
    const std::string stem = basePath.empty() ? std::string() : fs::path(basePath).stem().string();
    // Base path "/out/a.tex" and number 3 give "a__3".
    return stem + "__" + std::to_string(current.number);
}

std::string GraphicsState::FullPath()
{
    std::string path = FolderPath() + FileName();
    if (current.number != 0) path += current.extension;
    return path;
}

void GraphicsState::Reset() { current = Picture(); }

bool GraphicsState::Select(int number, int flag)
{
    current.number = number;
    current.flag = flag;
    current.extension = defaults.extension;
    current.name = defaults.name;
    current.metafile.clear();
    current.resultKind = 0;
    return !defaults.extension.empty();
}
