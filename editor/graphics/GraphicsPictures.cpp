// The graphics service's pictures: their images and their references per
// use context. A picture lives while any context references it.
#include <cctype>
#include <chrono>
#include <filesystem>

#include "FileUtil.h"
#include "GraphicsService.h"
#include "platform/fs/FileSystem.h"
#include "platform/imaging/PictureDecoder.h"

namespace {

bool SamePath(const FileSpec& a, const FileSpec& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
    return a.Compare(b) == 0;
}

}  // namespace

GraphicsService::Picture* GraphicsService::Find(std::uint32_t id) {
    if (id == 0 || (id & kSpecialPicture) != 0) return nullptr;
    const auto found = pictures_.find(id);
    return found == pictures_.end() ? nullptr : &found->second;
}

const GraphicsService::Picture* GraphicsService::Find(std::uint32_t id) const {
    return const_cast<GraphicsService*>(this)->Find(id);
}

std::string GraphicsService::ImagesKey(const FileSpec& filePath, const FileSpec& tempPath) {
    // Paths compare without regard to case, as FileSpec compares them.
    std::string key = filePath.GetText().str() + '\n' + tempPath.GetText().str();
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::uint32_t GraphicsService::CreatePicture(const FileSpec& tempPath, std::uint32_t tempWord,
                                             const FileSpec& filePath, std::uint32_t fileWord, int context) {
    if (tempPath.IsEmpty() && filePath.IsEmpty()) return 0;
    const std::string key = ImagesKey(filePath, tempPath);
    if (const auto found = byImages_.find(key); found != byImages_.end()) {
        Picture& picture = pictures_[found->second];
        picture.file.word |= filePath.IsEmpty() ? 0u : fileWord;
        picture.temp.word |= tempPath.IsEmpty() ? 0u : tempWord;
        if (context >= 0 && context < kContexts) AddReference(found->second, context);
        return found->second;
    }
    // The lowest free id below the special ones.
    std::uint32_t id = nextPicture_;
    for (std::uint32_t tried = 0; tried < kSpecialPicture; ++tried, ++id) {
        if (id == 0 || id >= kSpecialPicture) id = 1;
        if (pictures_.find(id) == pictures_.end()) break;
    }
    if (pictures_.find(id) != pictures_.end()) return 0;  // every id is in use
    nextPicture_ = id + 1;
    // A picture nobody references would never be freed.
    if (context < 0 || context >= kContexts) return 0;
    Picture& picture = pictures_[id];
    picture.file = {filePath, filePath.IsEmpty() ? 0u : fileWord};
    picture.temp = {tempPath, tempPath.IsEmpty() ? 0u : tempWord};
    ++picture.references[context];
    byImages_[key] = id;
    return id;
}

std::uint32_t GraphicsService::AddReference(std::uint32_t id, int context) {
    Picture* picture = Find(id);
    if (!picture || context < 0 || context >= kContexts) return 0;
    if (context == 4) {
        if (!redrawMark_) return id;
        releaseMark_ = true;
    }
    ++picture->references[context];
    return id;
}

void GraphicsService::ReleasePicture(std::uint32_t id, int context, bool onlyReferenced, bool all) {
    Picture* picture = Find(id);
    if (!picture || context < 0 || context >= kContexts) return;
    int& count = picture->references[context];
    if (count == 0 && onlyReferenced) return;
    if (count > 0) count = all ? 0 : count - 1;
    for (int n : picture->references)
        if (n > 0) return;
    cache_->DropPicture(id, kCachedAll);
    byImages_.erase(ImagesKey(picture->file.path, picture->temp.path));
    pictures_.erase(id);
}

bool GraphicsService::GetPictureFiles(std::uint32_t id, FileSpec* filePath, std::uint32_t* fileWord,
                                      FileSpec* tempPath, std::uint32_t* tempWord) const {
    const Picture* picture = Find(id);
    if (!picture) return false;
    if (filePath) *filePath = picture->file.path;
    if (fileWord) *fileWord = picture->file.word;
    if (tempPath) *tempPath = picture->temp.path;
    if (tempWord) *tempWord = picture->temp.word;
    return true;
}

int GraphicsService::GetImageWords(std::uint32_t id, std::uint32_t* fileWord, std::uint32_t* tempWord) const {
    const Picture* picture = Find(id);
    if (!picture) return 0;
    int bits = 0;
    if (!picture->file.path.IsEmpty()) {
        bits |= 0x1;
        if (fileWord) *fileWord = picture->file.word;
    }
    if (!picture->temp.path.IsEmpty()) {
        bits |= 0x2;
        if (tempWord) *tempWord = picture->temp.word;
    }
    return bits;
}

std::uint32_t GraphicsService::GetImageWord(std::uint32_t id, int which) const {
    const Picture* picture = Find(id);
    if (!picture) return 0;
    return which == 0 ? picture->temp.word : picture->file.word;
}

bool GraphicsService::IsImageUnshared(std::uint32_t id, int which, int context) const {
    const Picture* picture = Find(id);
    if (!picture || context < 0 || context >= kContexts) return false;
    for (int c = 0; c < kContexts; ++c)
        if (c != context && picture->references[c] > 0) return false;
    const FileSpec& path = which == 0 ? picture->temp.path : picture->file.path;
    if (path.IsEmpty()) return false;
    for (const auto& [other, entry] : pictures_) {
        if (other == id) continue;
        if (SamePath(entry.file.path, path) || SamePath(entry.temp.path, path)) return false;
    }
    return true;
}

void GraphicsService::ChangeImageProperties(std::uint32_t id, std::uint32_t set, std::uint32_t clear, int which) {
    Picture* picture = Find(id);
    if (!picture) return;
    if ((which & 0x1) != 0 && !picture->file.path.IsEmpty())
        picture->file.word = (picture->file.word | set) & ~clear;
    if ((which & 0x2) != 0 && !picture->temp.path.IsEmpty())
        picture->temp.word = (picture->temp.word | set) & ~clear;
}

bool GraphicsService::IsPictureChanged(std::uint32_t id) const {
    const Picture* picture = Find(id);
    if (!picture) return false;
    const Image& image = !picture->file.path.IsEmpty() ? picture->file : picture->temp;
    return (image.word & (0x10 | 0x1000)) != 0;
}

int GraphicsService::ReferenceCount(std::uint32_t id, int context) const {
    const Picture* picture = Find(id);
    if (!picture || context < 0 || context >= kContexts) return 0;
    return picture->references[context];
}

void GraphicsService::AdvanceRedrawMarks() {
    redrawMark_ = false;
    // A set referenced mark becomes the release mark: the drawing
    // references taken since are dropped by the next ReleaseAll.
}

bool GraphicsService::FileUsable(const FileSpec& path) {
    if (path.IsEmpty() || path.IsUrl()) return false;
    return IsPlainFile(path) && CheckFileAccess(path, 0) == kPathOk;
}

namespace {

// The file's modification time and size together: what tells whether the
// pixels read from it are stale (finer than whole seconds).
std::int64_t FileStamp(const std::string& native) {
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

const lwp::DecodedPicture* GraphicsService::Decoded(std::uint32_t id) {
    Picture* picture = Find(id);
    if (!picture) return nullptr;
    const FileSpec& path = !picture->temp.path.IsEmpty() ? picture->temp.path : picture->file.path;
    if (path.IsEmpty()) return nullptr;
    const std::string key = path.GetText().str();
    // Document paths are in the editor's form; the file is read natively.
    const std::string native = lwp::ToNativePath(key).value_or(key);
    const std::int64_t stamp = FileStamp(native);
    if (stamp != picture->stamp) {
        // Changed on disk: what was read from it goes.
        cache_->DropPicture(id, kCachedAll);
        picture->failure.reset();
        picture->stamp = stamp;
    }
    if (const PictureObjectPtr bitmap = picture->objects.bitmap) {
        cache_->TouchPicture(bitmap.get(), kCachedBitmap, nullptr);
        return &bitmap->bitmap;
    }
    if (picture->failure) return picture->failure.get();
    // Another picture of the same file shares its pixels.
    for (auto& [other, entry] : pictures_) {
        if (other == id || !entry.objects.bitmap || entry.stamp != stamp) continue;
        const FileSpec& otherPath = !entry.temp.path.IsEmpty() ? entry.temp.path : entry.file.path;
        if (!SamePath(otherPath, path)) continue;
        picture->objects.bitmap = entry.objects.bitmap;
        cache_->AddPicture(id, kCachedBitmap, false);
        return &picture->objects.bitmap->bitmap;
    }
    auto object = std::make_shared<PictureObject>();
    if (!lwp::DecodePictureFile(native, object->bitmap)) {
        picture->failure = std::make_shared<lwp::DecodedPicture>(std::move(object->bitmap));
        return picture->failure.get();
    }
    picture->objects.bitmap = object;
    cache_->AddPicture(id, kCachedBitmap, false);
    return &object->bitmap;
}

std::size_t GraphicsService::DecodedCount() const {
    std::size_t count = 0;
    for (const auto& [id, picture] : pictures_)
        if (picture.objects.bitmap || picture.failure) ++count;
    return count;
}

int GraphicsService::CheckFileName(const FileSpec& path) {
    if (path.IsEmpty() || path.IsUrl()) return 3;
    if (IsPlainFile(path) || IsDirectory(path)) return 0;
    const FileSpec folder = path.GetDirectory();
    if (folder.IsEmpty()) return 3;
    if (!IsDirectory(folder)) return 2;
    return IsFolderWritable(folder, false) ? 1 : 4;
}

TextString GraphicsService::NewTempStem() {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    auto seconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count());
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

bool GraphicsService::SetPictureFile(std::uint32_t id, const FileSpec& path, int which) {
    Picture* picture = Find(id);
    if (!picture || path.IsEmpty()) return false;
    Image& image = which == 1 ? picture->file : picture->temp;
    if (!image.path.IsEmpty() && image.path.Compare(path) != 0 && IsPlainFile(image.path) &&
        !CopyFileTo(image.path, path))
        return false;
    byImages_.erase(ImagesKey(picture->file.path, picture->temp.path));
    // The pixels may come from another file now.
    cache_->DropPicture(id, kCachedAll);
    picture->failure.reset();
    picture->stamp = 0;
    image.path = path;
    byImages_[ImagesKey(picture->file.path, picture->temp.path)] = id;
    return true;
}
