/*
 * Keeps track of the files behind graphics: finds or makes the record of a path, counts uses,
 * follows modification times, and copies, moves or deletes the file on disk. The table owns the
 * records, so a pointer it hands out ends when PurgeIdleFiles erases the record or the table goes.
 * Checks of reachability pass through the probe list, where a failure can leave a probe that
 * answers for the paths under it without a new disk access. A URL needs a local copy first, which
 * Refresh or UpdateModTime makes. HasChanged compares with the time UpdateModTime noted, so it has
 * to come after it.
 */
#include "GraphicFileRecords.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unistd.h>

#include "DateStamp.h"
#include "FileUtil.h"

namespace {

// The probe's form that is compared with a path: the UNC form for a UNC
// path, the drive form otherwise.
const FileSpec& FormFor(const PathProbe& probe, const FileSpec& path) { return path.IsUnc() ? probe.uncPath : probe.drivePath; }

const FileSpec& SortForm(const PathProbe& probe) { return probe.drivePath.IsEmpty() ? probe.uncPath : probe.drivePath; }

bool IsRemoteOrUrl(const FileSpec& path) { return path.IsUrl() || path.IsUnc() || IsRemotePath(path); }

}  // namespace

// ---- Probes ----

PathProbeList::PathProbeList(std::function<std::int32_t()> now) : now_(std::move(now))
{
    if (!now_) now_ = [] { return DateStamp::Now().GetValue(); };
}

// The results 0 and -1 of Compare count as covered; other negative results do not, so the test
// must not become order < 0. A probe without the form asked for covers nothing but an empty path.
bool PathProbeList::Covers(const PathProbe& probe, const FileSpec& path)
{
    const FileSpec& form = FormFor(probe, path);
    if (form.IsEmpty()) return path.IsEmpty();
    const int order = form.Compare(path);
    return order == 0 || order == -1;
}

int PathProbeList::Retry(PathProbe& probe, bool force)
{
    const std::int32_t t = now_();
    // A check made at 1000 answers with its stored code up to 1299 and goes to the disk again at
    // 1300. lastCheck moves on with each new attempt, so the wait starts over after a failure.
    if (!force && t - probe.lastCheck < kRetrySeconds) return probe.errorCode;
    probe.errorCode = CheckFileAccess(probe.uncPath.IsEmpty() ? probe.drivePath : probe.uncPath, kAccessWrite);
    probe.lastCheck = t;
    return probe.errorCode;
}

// Codes 2, 4 and 5 put the probe on the folder, 3 and 6 on the whole root, so one failed file can
// hold off the rest of a drive or share. Other codes leave no probe.
void PathProbeList::RecordFailure(const FileSpec& path, int code)
{
    if (code == 2 || code == 4 || code == 5) {
        AddProbe(path.GetDirectory(), code);
    } else if (code == 3 || code == 6) {
        AddProbe(path.GetRoot(), code);
    }
}

int PathProbeList::CheckPath(const FileSpec& path, FileSpec* local)
{
    for (auto it = probes_.begin(); it != probes_.end();) {
        if (!Covers(*it, path)) {
            ++it;
            continue;
        }
        if (const int code = Retry(*it, false)) return code;
        // The place answers again, so its probe goes; the search continues because another probe
        // may cover the path too.
        it = probes_.erase(it);
    }
    if (path.IsUrl()) {
        if (!local) return 0;
        // For a URL the copy is the test. When it fails, the URL itself gets a probe and the name
        // is emptied, so the caller cannot take it for a real copy.
        if (local->IsEmpty() || !CopyFileTo(path, *local)) {
            local->Clear();
            AddProbe(path, 1);
            return 1;
        }
        return 0;
    }
    const int code = CheckFileAccess(path, kAccessWrite);
    RecordFailure(path, code);
    return code;
}

std::int32_t PathProbeList::SafeModTime(const FileSpec& path)
{
    if (path.IsUrl()) return 0;
    for (auto it = probes_.begin(); it != probes_.end();) {
        if (!Covers(*it, path)) {
            ++it;
            continue;
        }
        if (Retry(*it, false)) return 0;
        it = probes_.erase(it);
    }
    const std::int32_t time = GetFileModTime(path);
    if (time > 0) return time;
    // The access check runs just to learn why no time came back. The probe is for the path itself,
    // not for its folder or root as in RecordFailure.
    if (const int code = CheckFileAccess(path, 0)) AddProbe(path, code);
    return 0;
}

bool PathProbeList::IsReachable(const FileSpec& path)
{
    if (path.IsUrl()) return true;
    // A probe counts here even after its 300 seconds, as this loop does not retry it; CheckPath
    // and SafeModTime do.
    for (const PathProbe& probe : probes_)
        if (Covers(probe, path)) return false;
    int error = 0;
    if (IsPlainFile(path, &error)) return true;
    RecordFailure(path, error);
    return false;
}

void PathProbeList::AddProbe(const FileSpec& path, int code)
{
    PathProbe probe;
    probe.lastCheck = now_();
    probe.errorCode = code;
    if (path.IsUnc()) {
        probe.uncPath = path;
    } else {
        probe.drivePath = path;
        // With the UNC form kept beside the drive form, the probe also covers the same place when
        // it is named through its share.
        FileSpec unc = path;
        if (ToUniversalPath(unc)) probe.uncPath = unc;
    }
    const FileSpec& form = SortForm(probe);
    auto it = probes_.begin();
    while (it != probes_.end() && SortForm(*it).Compare(form) < 0) ++it;
    if (it != probes_.end() && SortForm(*it).Compare(form) == 0) {
        it->lastCheck = std::max(it->lastCheck, probe.lastCheck);
        if (it->drivePath.IsEmpty()) it->drivePath = probe.drivePath;
        return;
    }
    probes_.insert(it, std::move(probe));
}

void PathProbeList::ForgetProbes(const FileSpec& path)
{
    probes_.remove_if([&](const PathProbe& probe) { return Covers(probe, path); });
}

// ---- Records ----

int GraphicFile::TotalUse() const
{
    int total = 0;
    // A negative count (a release without a use) is not a use.
    for (std::int16_t n : useCounts)
        if (n > 0) total += n;
    return total;
}

bool GraphicFile::GetPath(FileSpec& out, std::uint32_t* flags) const
{
    out = path;
    if (flags) *flags = fileFlags;
    return !path.IsEmpty();
}

bool GraphicFile::GetReadPath(FileSpec& out, std::uint32_t* flags) const
{
    if (localCopy.IsEmpty()) return GetPath(out, flags);
    out = localCopy;
    if (flags) *flags = fileFlags;
    return true;
}

bool GraphicFile::FileNameText(TextString& out) const
{
    out = path.IsEmpty() ? TextString() : path.GetFileName(false).GetText();
    return !path.IsEmpty();
}

bool GraphicFile::ExtensionText(TextString& out) const
{
    out = path.IsEmpty() ? TextString() : path.GetExtension().GetText();
    return !path.IsEmpty();
}

// ---- The table ----

GraphicFileTable::GraphicFileTable(std::function<std::int32_t()> now) : probes_(std::move(now)) {}

GraphicFileTable::~GraphicFileTable()
{
    for (auto& bucket : buckets_)
        for (auto& file : bucket) Destroy(*file);
}

// Folding the case puts paths that differ only in case into one bucket, which matters because
// FindFile looks in no other. The name AB gives 97 + 98 = 195, so bucket 3.
int GraphicFileTable::BucketOf(const FileSpec& path)
{
    const TextString name = path.GetFileName(false).GetText();
    unsigned sum = 0;
    for (const char* p = name.c_str(); *p; ++p) sum += static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(*p)));
    return static_cast<int>(sum % kBuckets);
}

std::size_t GraphicFileTable::Count() const
{
    std::size_t n = 0;
    for (const auto& bucket : buckets_) n += bucket.size();
    return n;
}

GraphicFile* GraphicFileTable::FindFile(const FileSpec& path) const
{
    if (path.IsEmpty()) return nullptr;
    for (const auto& file : buckets_[BucketOf(path)])
        if (file->path.Compare(path) == 0) return file.get();
    return nullptr;
}

// Does not look for a duplicate; callers do that with FindFile first. A result of 2 from Compare
// does not count as greater, so such a record is passed over.
void GraphicFileTable::Insert(std::unique_ptr<GraphicFile> file)
{
    auto& bucket = buckets_[BucketOf(file->path)];
    auto it = std::find_if(bucket.begin(), bucket.end(), [&](const std::unique_ptr<GraphicFile>& other) {
        const int order = other->path.Compare(file->path);
        return order > 0 && order != 2;
    });
    bucket.insert(it, std::move(file));
}

std::unique_ptr<GraphicFile> GraphicFileTable::Unlink(GraphicFile* file)
{
    for (auto& bucket : buckets_) {
        for (auto it = bucket.begin(); it != bucket.end(); ++it) {
            if (it->get() != file) continue;
            std::unique_ptr<GraphicFile> out = std::move(*it);
            bucket.erase(it);
            return out;
        }
    }
    return nullptr;
}

GraphicFile* GraphicFileTable::AcquireFile(const FileSpec& path, std::uint32_t flags, int kind, bool count)
{
    if (path.IsEmpty()) return nullptr;
    GraphicFile* file = FindFile(path);
    if (!file) {
        auto made = std::make_unique<GraphicFile>();
        made->path = path;
        // The flags count for a new record alone; one already in the table keeps its own.
        // kFileRemote follows the path, whatever the caller passed.
        made->fileFlags = IsRemoteOrUrl(path) ? (flags | kFileRemote) : (flags & ~kFileRemote);
        file = made.get();
        Insert(std::move(made));
    }
    if (count && kind >= 0 && kind < GraphicFile::kKinds) ++file->useCounts[kind];
    return file;
}

// Acts on the disk and leaves the record to the caller. The file goes when it has no uses, is
// flagged as existing and carries no keep flag; the local copy goes even with uses left, as can
// happen when the table is destroyed.
void GraphicFileTable::Destroy(GraphicFile& file)
{
    if (file.TotalUse() == 0 && (file.fileFlags & kFileExists) && !(file.fileFlags & (kFileKeep2 | kFileKeep4 | kFileKeepFixed)) &&
        !file.path.IsUrl())
        DeletePath(file.path);
    if (!file.localCopy.IsEmpty()) DeletePath(file.localCopy);
}

int GraphicFileTable::PurgeIdleFiles(const std::function<bool(const GraphicFile&)>& keep)
{
    int purged = 0;
    for (auto& bucket : buckets_) {
        for (auto it = bucket.begin(); it != bucket.end();) {
            if ((*it)->TotalUse() != 0 || (keep && keep(**it))) {
                ++it;
                continue;
            }
            Destroy(**it);
            it = bucket.erase(it);
            ++purged;
        }
    }
    return purged;
}

FileSpec GraphicFileTable::MakeLocalName(const FileSpec& url)
{
    std::error_code ec;
    const std::string folder = std::filesystem::temp_directory_path(ec).string();
    // Process number and counter keep the names of different programs and URLs apart: the third
    // name in process 812 begins with lwg812-3, followed by the URL's extension.
    const std::string name = "lwg" + std::to_string(getpid()) + "-" + std::to_string(++localCounter_) +
                             url.GetExtension().GetText().c_str();
    return FileSpec(TextString(((folder.empty() ? std::string("/tmp") : folder) + "/" + name).c_str()));
}

std::uint32_t GraphicFileTable::Refresh(GraphicFile& file)
{
    bool exists = false;
    if (!file.localCopy.IsEmpty()) {
        exists = probes_.CheckPath(file.localCopy) == 0;
    } else {
        FileSpec local;
        if (file.path.IsUrl()) local = MakeLocalName(file.path);
        exists = probes_.CheckPath(file.path, file.path.IsUrl() ? &local : nullptr) == 0;
        // The name is kept once the copy is made; from then on the copy is checked and the URL is
        // not fetched again.
        if (exists && !local.IsEmpty()) file.localCopy = local;
    }
    file.fileFlags = exists ? (file.fileFlags | kFileExists) : (file.fileFlags & ~kFileExists);
    return file.fileFlags;
}

bool GraphicFileTable::UpdateModTime(GraphicFile& file)
{
    if (file.path.IsUrl() && file.localCopy.IsEmpty()) {
        FileSpec local = MakeLocalName(file.path);
        if (probes_.CheckPath(file.path, &local) == 0) file.localCopy = local;
        file.fileFlags |= kFileRemote;
    }
    file.modTime = probes_.SafeModTime(file.localCopy.IsEmpty() ? file.path : file.localCopy);
    return file.modTime != 0;
}

bool GraphicFileTable::HasChanged(GraphicFile& file)
{
    // The local copy is asked directly, without the probes. Other files go through them, where an
    // unreachable file has time 0 and so counts as changed if a time was noted.
    if (!file.localCopy.IsEmpty()) return GetFileModTime(file.localCopy) != file.modTime;
    if (file.path.IsUrl()) return false;
    return probes_.SafeModTime(file.path) != file.modTime;
}

bool GraphicFileTable::CopyFrom(GraphicFile& file, const GraphicFile* other, bool force)
{
    if (!other || (!force && (file.fileFlags & kFileKeepFixed))) return false;
    bool ok = false;
    if (!other->localCopy.IsEmpty()) {
        ok = CopyFileTo(other->localCopy, file.path);
    } else {
        ok = CopyFileTo(other->path, file.path) || other->path.IsUrl();
    }
    // Noted at once, or HasChanged would take this copy for a change from outside.
    if (ok) file.modTime = GetFileModTime(file.path);
    return ok;
}

bool GraphicFileTable::MoveTo(GraphicFile& file, const FileSpec& newPath, bool force)
{
    if (!force && (file.fileFlags & (kFileKeep2 | kFileKeepFixed))) return false;
    // One path has one record, so a name already in the table is refused.
    if (newPath.IsEmpty() || FindFile(newPath)) return false;
    bool ok = false;
    if (!file.localCopy.IsEmpty()) {
        ok = MoveFileTo(file.localCopy, newPath);
        if (ok) file.localCopy.Clear();
    } else if (file.path.IsUrl()) {
        ok = true;
        CopyFileTo(file.path, newPath);
    } else {
        ok = MoveFileTo(file.path, newPath);
    }
    if (!ok) return false;
    // The record leaves its bucket before the path changes, as the bucket depends on the name. It
    // stays the same object, so pointers to it remain good.
    std::unique_ptr<GraphicFile> record = Unlink(&file);
    if (!record) return false;
    record->path = newPath;
    record->fileFlags = IsRemoteOrUrl(newPath) ? (record->fileFlags | kFileRemote) : (record->fileFlags & ~kFileRemote);
    Insert(std::move(record));
    return true;
}
