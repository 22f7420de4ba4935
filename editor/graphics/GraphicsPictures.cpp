// The pictures of the documents' graphic entries as the frames read them:
// their pixels kept while the file is unchanged, and which files a use
// has to itself.
#include <chrono>
#include <filesystem>

#include "FileUtil.h"
#include "GraphicsService.h"
#include "platform/fs/FileSystem.h"
#include "platform/imaging/PictureDecoder.h"

bool GraphicsService::IsFileUnshared(std::int32_t handle, int which, int kind) const
{
    const GraphicEntry* entry = Entry(handle);
    if (!entry || kind < 0 || kind >= kContexts) return false;
    for (int k = 0; k < kContexts; ++k)
        if (k != kind && entry->useCounts[k] > 0) return false;
    const GraphicFile* file = which == 1 ? entry->sourceFile : entry->targetFile;
    if (!file) return false;
    for (const auto& other : entries_)
        if (other && other.get() != entry && (other->sourceFile == file || other->targetFile == file)) return false;
    return true;
}

std::uint32_t GraphicsService::FileFlagsOf(std::int32_t handle, int which) const
{
    std::uint32_t source = 0, target = 0;
    GetFileFlagsPair(handle, &source, &target);
    return which == 1 ? source : target;
}

void GraphicsService::AdvanceRedrawMarks()
{
    redrawMark_ = false;
    // A set referenced mark becomes the release mark: the drawing
    // references taken since are dropped by the next ReleaseAll.
}

bool GraphicsService::FileUsable(const FileSpec& path)
{
    if (path.IsEmpty() || path.IsUrl()) return false;
    return IsPlainFile(path) && CheckFileAccess(path, 0) == kPathOk;
}

namespace {

// The file's modification time and size together: what tells whether the
// pixels read from it are stale (finer than whole seconds).
std::int64_t FileStamp(const std::string& native)
{
    std::error_code error;
    const std::filesystem::path file(native);
    std::int64_t stamp = 0;
    const auto time = std::filesystem::last_write_time(file, error);
    if (!error) stamp = static_cast<std::int64_t>(time.time_since_epoch().count());
    const auto size = std::filesystem::file_size(file, error);
    if (!error) stamp ^= static_cast<std::int64_t>(size) << 1;
    return stamp;
}

}  // namespace

const lwp::DecodedPicture* GraphicsService::Decoded(std::int32_t handle)
{
    const GraphicEntry* entry = Entry(handle);
    if (!entry) return nullptr;
    // The converted (target) file is what the document shows.
    const GraphicFile* file = entry->targetFile ? entry->targetFile : entry->sourceFile;
    if (!file) return nullptr;
    FileSpec read;
    if (!file->GetReadPath(read, nullptr)) read = file->path;
    const std::string key = read.GetText().str();
    // Document paths are in the editor's form; the file is read natively.
    const std::string native = lwp::ToNativePath(key).value_or(key);
    const std::int64_t stamp = FileStamp(native);
    DecodedState& state = decoded_[handle];
    if (stamp != state.stamp) {
        // Changed on disk: what was read from it goes.
        cache_->DropPicture(static_cast<std::uint32_t>(handle), kCachedAll);
        state.failure.reset();
        state.stamp = stamp;
    }
    if (const PictureObjectPtr bitmap = state.objects.bitmap) {
        cache_->TouchPicture(bitmap.get(), kCachedBitmap, nullptr);
        return &bitmap->bitmap;
    }
    if (state.failure) return state.failure.get();
    // Another entry of the same file shares its pixels.
    for (auto& [other, kept] : decoded_) {
        const GraphicEntry* owner = Entry(other);
        if (other == handle || !kept.objects.bitmap || kept.stamp != stamp || !owner) continue;
        if ((owner->targetFile ? owner->targetFile : owner->sourceFile) != file) continue;
        state.objects.bitmap = kept.objects.bitmap;
        cache_->AddPicture(static_cast<std::uint32_t>(handle), kCachedBitmap, false);
        return &state.objects.bitmap->bitmap;
    }
    auto object = std::make_shared<PictureObject>();
    if (!lwp::DecodePictureFile(native, object->bitmap)) {
        state.failure = std::make_shared<lwp::DecodedPicture>(std::move(object->bitmap));
        return state.failure.get();
    }
    state.objects.bitmap = object;
    cache_->AddPicture(static_cast<std::uint32_t>(handle), kCachedBitmap, false);
    return &object->bitmap;
}

std::size_t GraphicsService::DecodedCount() const
{
    std::size_t count = 0;
    for (const auto& [handle, state] : decoded_)
        if (state.objects.bitmap || state.failure) ++count;
    return count;
}

int GraphicsService::CheckFileName(const FileSpec& path)
{
    if (path.IsEmpty() || path.IsUrl()) return 3;
    if (IsPlainFile(path) || IsDirectory(path)) return 0;
    const FileSpec folder = path.GetDirectory();
    if (folder.IsEmpty()) return 3;
    if (!IsDirectory(folder)) return 2;
    return IsFolderWritable(folder, false) ? 1 : 4;
}

TextString GraphicsService::NewTempStem()
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    auto seconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    char stem[9];
    for (int i = 5; i >= 0; --i) {
        stem[i] = kDigits[seconds % 36];
        seconds /= 36;
    }
    const std::uint32_t counter = tempCounter_++ % (36 * 36);
    stem[6] = kDigits[counter / 36];
    stem[7] = kDigits[counter % 36];
    stem[8] = '\0';
    return TextString(stem);
}
