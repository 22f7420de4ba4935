// Finding the files a document names where they are no longer: a search of
// a folder tree, nearest level first, and a locator that tries the
// referring document's drive and folder, folders the user pointed to
// earlier in the run, and finally asks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FileSpec.h"
#include "TextString.h"

class FolderSearch {
public:
    explicit FolderSearch(const FileSpec& root);

    // Looks for the path's file name in the root and its subfolders, level
    // by level; on success the path becomes the found file (or folder).
    bool FindFile(FileSpec& path);

private:
    using Level = std::vector<TextString>;
    const Level* NextLevel(std::size_t index);
    static void AddSubfolders(Level& level, const TextString& folder);

    std::vector<Level> levels_;  // levels_[0] holds the root; deeper levels built on demand
    bool moreLevels_ = true;
};

enum LocateResult { kLocatedInPlace = 0, kLocatedElsewhere = 1, kLocateSkipped = 2, kLocateCancelled = 3 };

class FileLocator {
public:
    FileLocator();

    void AddSubstitution(const TextString& oldFolder, const TextString& newFolder);
    void Rewind() { cursor_ = 0; }
    bool NextSubstitution(const TextString& folder, TextString& newFolder);

    LocateResult Locate(const FileSpec& name, FileSpec& found, const FileSpec* referring, std::uint32_t classWord);

    bool AsksForExcludedFiles() const { return askForExcluded_; }

private:
    struct Substitution {
        TextString oldFolder;
        TextString newFolder;
    };
    std::vector<Substitution> pairs_;  // newest first
    std::size_t cursor_ = 0;
    bool askForExcluded_ = false;
};

// The missing-file list of a plot-pictures-only batch wrap: the name is
// appended when the run asks for that list.
void LogMissingPlotFile(const FileSpec& name, std::uint32_t classWord);
