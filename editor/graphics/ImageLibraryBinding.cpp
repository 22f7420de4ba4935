// The binding base: the behaviour every converter keeps unless it says
// otherwise, and the picture record and graphic entry it works on.
#include "ImageLibraryBinding.h"

#include <cmath>
#include <strings.h>

#include "FileTypeList.h"
#include "platform/gdi/DeviceContext.h"

namespace {

TextString Field(const FileType& entry, int which)
{
    TextString out;
    entry.GetField(which, out);
    return out;
}

}  // namespace

// A metafile whose kind is not kPictureEmf counts as a Windows one, even with kPictureNoKind. An
// enhanced metafile with a bitmap beside it gives 4 | 8 = 12.
int PictureRecord::AvailableForms() const
{
    int forms = 0;
    if (HasMetafile()) forms |= metafileKind == kPictureEmf ? kFormEnhanced : kFormMetafile;
    if (HasBitmap()) forms |= kFormBitmap;
    if (HasDib()) forms |= kFormDib;
    return forms;
}

// The library images, extents and messages stay. The images are counted references and have to go
// through ReleaseImages.
void PictureRecord::DropForms()
{
    metafile.clear();
    metafileKind = kPictureNoKind;
    bitmap = QImage();
    palette.clear();
    dib.clear();
}

GraphicEntry::GraphicEntry() = default;
GraphicEntry::GraphicEntry(GraphicEntry&&) noexcept = default;
// The images held here have to go before the picture is replaced, because PictureRecord has no
// destructor that drops their references. The moved-from entry keeps its handle and file pointers
// but has no picture left to release.
GraphicEntry& GraphicEntry::operator=(GraphicEntry&& other) noexcept
{
    if (this != &other) {
        ReleaseImages();
        handle = other.handle;
        stateFlags = other.stateFlags;
        picture = std::move(other.picture);
        sourcePath = std::move(other.sourcePath);
        targetPath = std::move(other.targetPath);
        sourceFlags = other.sourceFlags;
        targetFlags = other.targetFlags;
        for (int k = 0; k < kKinds; ++k) useCounts[k] = other.useCounts[k];
        sourceFile = other.sourceFile;
        targetFile = other.targetFile;
        fileName = other.fileName;
    }
    return *this;
}
GraphicEntry::~GraphicEntry() { ReleaseImages(); }

int GraphicEntry::TotalUse() const
{
    int total = 0;
    for (std::int16_t count : useCounts)
        if (count > 0) total += count;
    return total;
}

PictureRecord& GraphicEntry::Picture()
{
    if (!picture) picture = std::make_unique<PictureRecord>();
    return *picture;
}

// Clearing is done last, so a bit named in both masks ends up clear: state 1 with set 6 and clear
// 2 becomes 5, and 1 is returned.
std::uint32_t GraphicEntry::SetFlags(std::uint32_t set, std::uint32_t clear)
{
    const std::uint32_t old = stateFlags;
    stateFlags = (stateFlags | set) & ~clear;
    return old;
}

void GraphicEntry::ReleaseImages()
{
    if (!picture) return;
    // The export image, then the import image, each through the binding
    // that made it; an image that outlives its binding's count is deleted.
    for (LibraryImage** slot : {&picture->exportImage, &picture->importImage}) {
        LibraryImage* image = *slot;
        if (!image) continue;
        *slot = nullptr;
        // Both bindings are asked about either slot, so an image can be released by the binding of
        // the other slot. When both claim it, the import binding, asked last, is used.
        ImageLibraryBinding* owner = nullptr;
        for (ImageLibraryBinding* b : {picture->exportBinding, picture->importBinding})
            if (b && b->OwnsImage(image)) owner = b;
        // An image held in both slots carries a reference for each.
        if (owner) owner->ReleaseImage(image);
        else if (picture->importImage != image) delete image;
    }
}

// Each range is shifted by its own amount, and the results of the last two overlap: 5318 gives
// 5418, while 5351 and 5381 both give 5430. Codes outside the ranges, 0 included, give 5401, so
// the result is never 0.
std::uint16_t MapConverterCode(std::int32_t code)
{
    if ((code >= 5300 && code <= 5318) || (code >= 5341 && code <= 5344)) return static_cast<std::uint16_t>(code + 100);
    if (code >= 5350 && code <= 5353) return static_cast<std::uint16_t>(code + 79);
    if (code >= 5381 && code <= 5383) return static_cast<std::uint16_t>(code + 49);
    return 5401;
}

// One leading dot is skipped on either side, so ".WMF" matches "wmf". The whole rest has to agree:
// "jpg" does not match "jpeg".
bool SameExtension(const std::string& extension, const char* wanted)
{
    const char* e = extension.c_str();
    if (*e == '.') ++e;
    if (*wanted == '.') ++wanted;
    return strcasecmp(e, wanted) == 0;
}

// A dot before the last slash belongs to a folder: "/a.b/c" gives an empty string, "/a/b.tar.gz"
// gives ".gz".
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

ImageLibraryBinding::ImageLibraryBinding(std::int32_t kind, int direction, const FileType& entry, GraphicsService* service)
    : kind_(kind), direction_(direction), entryId_(entry.Id()), service_(service)
{
    // Field 2 is read only for an entry whose id is 0 or more; otherwise the library name stays
    // empty.
    if (entryId_ >= 0) libraryName_ = Field(entry, 2);
}

ImageLibraryBinding::~ImageLibraryBinding() = default;

bool ImageLibraryBinding::Load(lwp::DeviceContext*) { return false; }

bool ImageLibraryBinding::OwnsImage(const LibraryImage* image) const { return image && image->Kind() == kind_; }

bool ImageLibraryBinding::IsSameLibrary(const ImageLibraryBinding* other) const
{
    return other && other->kind_ == kind_ && other->libraryName_.CompareNoCase(libraryName_.c_str()) == 0;
}

bool ImageLibraryBinding::Unload() { return false; }

// True lets ReleaseImage delete the object. An override that returns false keeps it from being
// deleted there.
bool ImageLibraryBinding::FreeImageData(LibraryImage*) { return true; }

// The binding's count falls with each reference, not with each image, to match AddRefImage. An
// image with two references gives false on the first call and true on the second, when its data is
// freed. False therefore means only that this call did not delete the image.
bool ImageLibraryBinding::ReleaseImage(LibraryImage* image)
{
    if (!image || image->Kind() != kind_ || !image->Release()) return false;
    DecrementImageCount();
    if (image->RefCount() > 0) return false;
    const bool freed = FreeImageData(image);
    if (freed) delete image;
    return freed;
}

std::uint16_t ImageLibraryBinding::DrawImage(LibraryImage*, lwp::DeviceContext*, const QRect&) { return 0; }

bool ImageLibraryBinding::PasteFromClipboard(GraphicEntry&, int, lwp::DeviceContext*) { return false; }

bool ImageLibraryBinding::ImportFromMemory(GraphicEntry&, const void*, std::size_t, int, lwp::DeviceContext*, int) { return false; }

bool ImageLibraryBinding::RealizeBitmap(GraphicEntry&, lwp::DeviceContext*) { return false; }

bool ImageLibraryBinding::RealizeMetafile(GraphicEntry&, lwp::DeviceContext*) { return false; }

bool ImageLibraryBinding::CopyToClipboard(PictureRecord&, int, lwp::DeviceContext*, int) { return false; }

bool ImageLibraryBinding::ImportFile(GraphicEntry&, lwp::DeviceContext*) { return false; }

// The image must not be null. Two references to one image add 2 to imageCount_.
int ImageLibraryBinding::AddRefImage(LibraryImage* image)
{
    const int count = image->AddRef();
    IncrementImageCount();
    return count;
}

bool ImageLibraryBinding::ExportFile(GraphicEntry&, lwp::DeviceContext*) { return false; }

// One bitmap pixel is one unit, so the dpi becomes the units per inch: 192 x 96 pixels at 96 dpi
// measure 2 x 1 inches. Without a bitmap the record and the outputs are left untouched.
bool ImageLibraryBinding::MeasureFromDC(PictureRecord& picture, lwp::DeviceContext* dc, int* width, int* height)
{
    if (!picture.HasBitmap()) return false;
    const int dpi = dc && dc->Dpi() > 0 ? dc->Dpi() : 96;
    picture.unitsX = picture.unitsY = dpi;
    picture.extentX = picture.bitmap.width();
    picture.extentY = picture.bitmap.height();
    if (width) *width = picture.extentX;
    if (height) *height = picture.extentY;
    return true;
}

bool ImageLibraryBinding::EnsureImported(GraphicEntry&, lwp::DeviceContext*) { return false; }

bool ImageLibraryBinding::SupportsExtension(const std::string&, int) const { return false; }

int ImageLibraryBinding::PictureKindForExtension(const std::string&) const { return 0; }

bool ImageLibraryBinding::ExportOptions(const std::string&, int& flag) const
{
    flag = 0;
    return true;
}

bool ImageLibraryBinding::WritePlaceableMetafile(const std::string&, PictureRecord&) { return false; }

// A new LibraryImage starts with a count of 0. The reference added here makes it 1, so that a
// later ReleaseImage can bring it back to 0 and delete it.
LibraryImage* ImageLibraryBinding::Adopt(std::unique_ptr<LibraryImage> image)
{
    if (!image) return nullptr;
    LibraryImage* raw = image.release();
    AddRefImage(raw);
    return raw;
}

// No reference is added here: the image should arrive with one, as Adopt returns it. The slot is
// filled before the old image is released, so the record does not point to an image that is being
// deleted.
void ImageLibraryBinding::SetImportImage(PictureRecord& picture, LibraryImage* image)
{
    LibraryImage* old = picture.importImage;
    picture.importImage = image;
    if (old && old != image && old != picture.exportImage) ReleaseImage(old);
}

void ImageLibraryBinding::SetExportImage(PictureRecord& picture, LibraryImage* image)
{
    LibraryImage* old = picture.exportImage;
    picture.exportImage = image;
    if (old && old != image && old != picture.importImage) ReleaseImage(old);
}
