// The record through which a writer filter and the host name the pictures
// the host renders for it: a base path and subfolder give the folder, the
// current picture says which file (or metafile in memory) the last
// rendering left. The host fills the defaults; the filter selects a
// picture number, has the host render and reads the result back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GraphicsState {
public:
    struct Picture {
        int number = 0;
        int flag = 0;
        std::string name;  // explicit file name; empty: made from the base path
        std::string extension;  // ".png", ".emf", ...
        // An enhanced metafile the renderer left in memory (its bits); empty
        // when it wrote a file.
        std::vector<std::uint8_t> metafile;
        // 0 or 1: nothing was rendered; 2 and above: a file exists at FullPath.
        int resultKind = 0;
    };

    std::string basePath;  // the exported document's path
    std::string subfolder;
    Picture current;
    Picture defaults;  // copied into the current picture by Select
    int renderValues[2] = {0, 0};
    void* host = nullptr;  // the host's own data for its renderers

    // The base path's folder with the subfolder, created when missing (the
    // subfolder is dropped when it still is no folder); ends in "/" unless empty.
    std::string FolderPath();
    // The explicit name, else "<base name>__<number>" ("__<number>" without a base path).
    std::string FileName() const;
    // Folder, file name and the extension (none for picture 0).
    std::string FullPath();
    void Reset();
    // Stores number and flag and takes the defaults' extension, name and
    // values; true when there is a default extension.
    bool Select(int number, int flag);
};
