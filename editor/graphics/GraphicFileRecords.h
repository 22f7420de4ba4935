// The files the graphics of documents name: one shared record per path
// (case ignored) with its uses per use kind, its flags and the
// modification time last seen; and the list of folders, drives and
// shares found unreachable, which are not asked again for 300 seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "FileSpec.h"
#include "TextString.h"

class GraphicFileTable;

// File flags.
enum GraphicFileFlag : std::uint32_t {
    kFileExists = 0x1,
    kFileKeep2 = 0x2,
    kFileKeep4 = 0x4,
    kFileKeepFixed = 0x8,  // also no overwriting or moving unless forced
    kFileExclusive = 0x10,
    kFileTargetOnly = 0x40,
    kFileRemote = 0x1000,
};

struct PathProbe {
    std::int32_t lastCheck = 0;
    FileSpec uncPath;
    FileSpec drivePath;
    std::int32_t errorCode = 0;
};

class PathProbeList {
public:
    static constexpr std::int32_t kRetrySeconds = 300;
    // now: the time in seconds (DateStamp values); the system clock when
    // not given.
    explicit PathProbeList(std::function<std::int32_t()> now = {});

    // The path error code: covering probes first (a stored code is given
    // while fresh), then for a URL a copy into local (when asked), else
    // the disk; missing folders, drives and shares are remembered.
    int CheckPath(const FileSpec& path, FileSpec* local = nullptr);
    // The modification time; 0 for a URL, under an unreachable probe, or
    // when it cannot be read.
    std::int32_t SafeModTime(const FileSpec& path);
    // True for a URL; false under any probe (not asked again) or when the
    // path is not a plain file.
    bool IsReachable(const FileSpec& path);
    void AddProbe(const FileSpec& path, int code);
    void ForgetProbes(const FileSpec& path);
    std::size_t Count() const { return probes_.size(); }
    const std::list<PathProbe>& Probes() const { return probes_; }

private:
    static bool Covers(const PathProbe& probe, const FileSpec& path);
    int Retry(PathProbe& probe, bool force);
    // Adds the probe that a failed access check calls for.
    void RecordFailure(const FileSpec& path, int code);
    std::function<std::int32_t()> now_;
    std::list<PathProbe> probes_;  // sorted by path
};

struct GraphicFile {
    static constexpr int kKinds = 7;
    FileSpec localCopy;
    FileSpec path;
    std::int32_t modTime = 0;
    std::int16_t useCounts[kKinds] = {};
    std::uint32_t fileFlags = 0;

    int TotalUse() const;
    bool GetPath(FileSpec& out, std::uint32_t* flags) const;
    // The local copy when there is one, else the path.
    bool GetReadPath(FileSpec& out, std::uint32_t* flags) const;
    bool FileNameText(TextString& out) const;
    bool ExtensionText(TextString& out) const;
};

class GraphicFileTable {
public:
    static constexpr int kBuckets = 8;
    explicit GraphicFileTable(std::function<std::int32_t()> now = {});
    ~GraphicFileTable();
    GraphicFileTable(const GraphicFileTable&) = delete;
    GraphicFileTable& operator=(const GraphicFileTable&) = delete;

    // The record of a non-empty path (made with the flags when absent);
    // with count and a kind below 7 the kind's use is counted.
    GraphicFile* AcquireFile(const FileSpec& path, std::uint32_t flags, int kind, bool count);
    GraphicFile* FindFile(const FileSpec& path) const;
    // Deletes every record without uses (but those keep names); the number
    // deleted.
    int PurgeIdleFiles(const std::function<bool(const GraphicFile&)>& keep = {});

    // Sets or clears kFileExists from the disk; the flags.
    std::uint32_t Refresh(GraphicFile& file);
    // Reads the modification time (a URL is copied to a local file
    // first); true when one is known.
    bool UpdateModTime(GraphicFile& file);
    bool HasChanged(GraphicFile& file);
    // The other record's file copied over this one's path.
    bool CopyFrom(GraphicFile& file, const GraphicFile* other, bool force);
    // Renames the file and files the record under the new path.
    bool MoveTo(GraphicFile& file, const FileSpec& newPath, bool force);

    PathProbeList& Probes() { return probes_; }
    // The sum of the bytes of the file name (case folded) modulo 8.
    static int BucketOf(const FileSpec& path);
    const std::vector<std::unique_ptr<GraphicFile>>& Bucket(int i) const { return buckets_[i]; }
    std::size_t Count() const;

private:
    void Insert(std::unique_ptr<GraphicFile> file);
    std::unique_ptr<GraphicFile> Unlink(GraphicFile* file);
    // Deletes the file of a record that goes, when nothing keeps it.
    static void Destroy(GraphicFile& file);
    FileSpec MakeLocalName(const FileSpec& url);

    std::vector<std::unique_ptr<GraphicFile>> buckets_[kBuckets];
    PathProbeList probes_;
    std::uint32_t localCounter_ = 0;
};
