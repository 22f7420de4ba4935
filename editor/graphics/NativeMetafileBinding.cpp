/*
 * Brings Windows and enhanced metafiles, from files or from memory, into a MetafilePicture that
 * carries origin, extents and units per inch, and writes them out as .emf or placeable Windows
 * metafiles. The free functions do the measuring, converting and writing; NativeMetafileBinding
 * sits on top and moves the results into and out of a GraphicEntry's picture record. Import fills
 * the record, and export reads it back, first asking the record's import binding for the metafile
 * when none is held. Functions that fill a MetafilePicture assign it only once they have
 * succeeded. Where no better resolution is found, sizes count as 2540 units per inch, that is
 * hundredths of a millimetre.
 */
#include "NativeMetafileBinding.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "DateStamp.h"
#include "MetafileConversion.h"
#include "platform/fs/FileSystem.h"
#include "platform/metafile/MetafilePlayer.h"

namespace {

// The bytes go to a neighbouring file first and take the target's name only when complete, so a
// failed write never opens or truncates the target. The temporary lies in the target's directory,
// which keeps the replacement within one file system.
bool WriteThroughTemporary(const std::string& target, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = target + ".lwtmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may show up only here; the stream is
        // therefore tested after the close and not just after the write.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (!lwp::ReplaceFile(temporary, target)) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Lower case without one leading dot: ".WMF" and "wmf" both give "wmf", and an empty string stays
// empty. The lambda takes unsigned char because tolower is undefined for negative values.
std::string ExtensionKey(const std::string& extension)
{
    std::string s = extension;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!s.empty() && s[0] == '.') s.erase(0, 1);
    return s;
}

// Carries size, mapping mode and units only. The origin is left out and the crop keeps the
// defaults of PicturePlacement, so converters called with the result start from those.
PicturePlacement MetafilePicture::Placement() const
{
    PicturePlacement p;
    p.width = extentX;
    p.height = extentY;
    p.mapMode = mapMode;
    p.unitsX = unitsX;
    p.unitsY = unitsY;
    return p;
}

// Returns 0 on success, otherwise a message code, with out left untouched. The size comes from the
// placeable box, from the enhanced header or, for a bare metafile, from a scan of its records.
int ImportMetafileFile(const std::string& path, lwp::DeviceContext& dc, MetafilePicture& out)
{
    lwp::MetafileFile file;
    int why = 0;
    if (!lwp::ReadMetafileFile(path, file, &why)) return why == 1 ? kMetafileUnavailable : kMetafileUnreadable;
    lwp::Metafile& metafile = file.metafile;
    MetafilePicture picture;
    if (file.kind == lwp::MetafileFileKind::Placeable) {
        picture.originX = file.box.left;
        picture.originY = file.box.top;
        picture.extentX = file.box.right - file.box.left;
        // The box may have its bottom above its top; the height is stored as a positive number
        // either way.
        picture.extentY = std::abs(file.box.bottom - file.box.top);
        picture.unitsX = picture.unitsY = file.unitsPerInch;
    } else if (file.kind == lwp::MetafileFileKind::Enhanced) {
        lwp::EmfHeader h;
        if (!lwp::ReadEmfHeader(metafile, h)) return kMetafileUnreadable;
        picture.originX = h.bounds.left;
        picture.originY = h.bounds.top;
        // Extents and resolution both come from the header, so an enhanced metafile is measured
        // against the device it was recorded for and not against dc.
        const lwp::LPoint size = lwp::EmfBoundsSize(h);
        const lwp::LPoint perInch = lwp::EmfDevicePixelsPerInch(h);
        picture.extentX = size.x;
        picture.extentY = size.y;
        picture.unitsX = perInch.x;
        picture.unitsY = perInch.y;
    } else {
        // No size in the file: the extents the metafile sets, at the
        // device's resolution unless that makes it larger than three inches.
        lwp::MetafilePlayer scan;
        if (!lwp::MeasureMetafile(metafile, scan)) return kMetafileUnreadable;
        const std::int32_t w = scan.LargestExtent().x, h = scan.LargestExtent().y;
        const std::int32_t ppiX = dc.Dpi(), ppiY = dc.Dpi();
        const lwp::LPoint viewport = scan.ViewportNoted() ? scan.ViewportExtent() : lwp::LPoint{1, 1};
        const lwp::LPoint window{1, 1};
        // Hundredths of a millimetre, in 64 bits so that the product cannot overflow; 7620 is
        // three inches. At 96 dots per inch an extent of 200 gives 5291 and keeps the device's
        // units, while 960 gives 25400, ten inches, and ends up with 2540 units per inch.
        const std::int64_t sx = static_cast<std::int64_t>(w) * 2540 / ppiX;
        const std::int64_t sy = static_cast<std::int64_t>(h) * 2540 / ppiY;
        if (sx <= 7620 && sy <= 7620) {
            picture.unitsX = ppiX;
            picture.unitsY = ppiY;
        } else {
            const std::int64_t rx = viewport.x ? std::llabs(sx * viewport.x / window.x) : 7621;
            const std::int64_t ry = viewport.y ? std::llabs(sy * viewport.y / window.y) : 7621;
            if (rx > 7620 || ry > 7620 || viewport.x == 0 || viewport.y == 0) {
                picture.unitsX = picture.unitsY = 2540;
            } else {
                picture.unitsX = std::abs(ppiX * window.x / viewport.x);
                picture.unitsY = std::abs(ppiY * window.y / viewport.y);
            }
        }
        picture.extentX = w;
        picture.extentY = h;
    }
    picture.mapMode = PicturePlacement::kAnisotropic;
    // Later conversions divide by the units, so zero must not get out. One zero replaces both
    // values, which keeps the two axes on the same scale.
    if (picture.unitsX == 0 || picture.unitsY == 0) picture.unitsX = picture.unitsY = 2540;
    picture.metafile = std::move(metafile);
    out = std::move(picture);
    return 0;
}

// Puts the 22-byte placeable header, ten words and their checksum, before the metafile. Needs the
// Windows kind and at least the 18 bytes of a standard metafile header. Box and units must fit 16
// bits, as the casts keep only the low half; a left of -100 is stored as 0xFF9C.
bool WritePlaceableMetafile(const std::string& target, const lwp::Metafile& metafile, const lwp::LRect& box, std::int32_t unitsPerInch)
{
    if (metafile.kind != lwp::MetafileKind::Windows || metafile.bytes.size() < 18) return false;
    std::vector<std::uint8_t> out;
    const std::uint16_t words[10] = {static_cast<std::uint16_t>(lwp::kPlaceableKey & 0xFFFF),
                                     static_cast<std::uint16_t>(lwp::kPlaceableKey >> 16),
                                     0,
                                     static_cast<std::uint16_t>(box.left),
                                     static_cast<std::uint16_t>(box.top),
                                     static_cast<std::uint16_t>(box.right),
                                     static_cast<std::uint16_t>(box.bottom),
                                     static_cast<std::uint16_t>(unitsPerInch),
                                     0,
                                     0};
    // The checksum is the exclusive or of the ten words before it, so it has to be written last.
    std::uint16_t checksum = 0;
    for (std::uint16_t w : words) {
        lwp::PutU16(out, w);
        checksum ^= w;
    }
    lwp::PutU16(out, checksum);
    out.insert(out.end(), metafile.bytes.begin(), metafile.bytes.end());
    // Offset 22 is the first byte after the placeable header, the metafile's own type word. It is
    // set to 2, the format's value for a metafile on disk; only the copy in out changes.
    out[22] = 2;
    out[23] = 0;
    return WriteThroughTemporary(target, out);
}

// The extension decides the form: "emf" writes the enhanced one, any other non-empty extension the
// placeable Windows one.
bool ExportMetafileFile(const std::string& target, const MetafilePicture& picture, lwp::DeviceContext& dc)
{
    const std::string extension = ExtensionKey(std::filesystem::path(target).extension().string());
    if (extension.empty() || !picture.metafile.Valid()) return false;
    PicturePlacement placement = picture.Placement();
    if (extension == "emf") {
        const lwp::Metafile enhanced = ToEnhancedMetafile(placement, picture.metafile, dc);
        return enhanced.Valid() && WriteThroughTemporary(target, enhanced.bytes);
    }
    // A picture held as an enhanced metafile is written in the Windows form
    // the placeable header belongs to.
    const lwp::Metafile windows = picture.metafile.kind == lwp::MetafileKind::Windows ? picture.metafile
                                                                                      : ToWindowsMetafile(placement, picture.metafile, dc);
    const lwp::LRect box{picture.originX, picture.originY, picture.originX + picture.extentX, picture.originY + picture.extentY};
    // The placeable header has room for a single units value, and the vertical one is used for
    // both axes.
    return WritePlaceableMetafile(target, windows, box, picture.unitsY);
}

bool NativeSupportsExtension(const std::string& extension, int systemCode)
{
    const std::string e = ExtensionKey(extension);
    if (e == "wmf") return true;
    return e == "emf" && systemCode != 1016 && systemCode != 1017;
}

// Anything but "wmf" gives 2, even an extension NativeSupportsExtension refuses, so the result
// does not show that a file can be handled.
int NativePictureKindForExtension(const std::string& extension) { return ExtensionKey(extension) == "wmf" ? 1 : 2; }

// Units per inch of the fixed GDI mapping modes: tenths of a millimetre, hundredths and
// thousandths of an inch, and twips. Others, isotropic and anisotropic among them, count as
// hundredths of a millimetre.
std::int32_t UnitsPerInchForMapMode(std::int32_t mapMode)
{
    switch (mapMode) {
    case 2: return 254;
    case 4: return 100;
    case 5: return 1000;
    case 6: return 1440;
    default: return 2540;
    }
}

// Keeps the mapping mode it is given, where ImportMetafileFile always sets anisotropic. Enhanced
// bits are refused, and out is reset only after the bits have been accepted.
bool PictureFromMetafilePict(std::int32_t mapMode, std::int32_t xExt, std::int32_t yExt, const std::uint8_t* bits, std::size_t size,
                             MetafilePicture& out)
{
    lwp::Metafile metafile;
    if (!lwp::MetafileFromBits(bits, size, metafile) || metafile.kind != lwp::MetafileKind::Windows) return false;
    out = {};
    out.metafile = std::move(metafile);
    out.mapMode = mapMode;
    out.extentX = xExt;
    out.extentY = yExt;
    out.unitsX = out.unitsY = UnitsPerInchForMapMode(mapMode);
    return true;
}

// Converts the extents to hundredths of a millimetre: 960 at 96 units per inch becomes 25400. With
// zero units the extent passes through unscaled.
void MetafilePictExtents(const MetafilePicture& picture, std::int32_t& xExt, std::int32_t& yExt)
{
    xExt = picture.unitsX ? MulDivRound(picture.extentX, 2540, picture.unitsX) : picture.extentX;
    yExt = picture.unitsY ? MulDivRound(picture.extentY, 2540, picture.unitsY) : picture.extentY;
}

bool PictureFromEnhancedMetafile(const lwp::Metafile& enhanced, lwp::DeviceContext& dc, MetafilePicture& out)
{
    lwp::EmfHeader h;
    if (!lwp::ReadEmfHeader(enhanced, h)) return false;
    MetafilePicture picture;
    // The header's frame is in hundredths of a millimetre, unlike the bounds used on file import,
    // which are in device pixels. Units and mapping mode stay at the defaults of MetafilePicture.
    picture.extentX = lwp::SpanOf(h.frame.left, h.frame.right);
    picture.extentY = std::abs(lwp::SpanOf(h.frame.top, h.frame.bottom));
    PicturePlacement placement = picture.Placement();
    picture.metafile = ToWindowsMetafile(placement, enhanced, dc);
    if (!picture.metafile.Valid()) return false;
    out = std::move(picture);
    return true;
}

NativeMetafileBinding::NativeMetafileBinding(int direction, const FileType& entry, GraphicsService* service)
    : ImageLibraryBinding(kLibraryNative, direction, entry, service)
{}

namespace {

// The device that measures and converts when the caller gives none.
lwp::DeviceContext& DeviceOr(lwp::DeviceContext* dc, std::unique_ptr<lwp::DeviceContext>& made)
{
    // A device created here belongs to the caller's made, which must outlive every use of the
    // returned reference.
    if (dc) return *dc;
    lwp::EnsureGuiApplication();
    made = lwp::DeviceContext::CreateRaster(16, 16, 96);
    return *made;
}

}  // namespace

bool NativeMetafileBinding::ImportFile(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    PictureRecord& record = entry.Picture();
    std::unique_ptr<lwp::DeviceContext> made;
    MetafilePicture picture;
    const int message = ImportMetafileFile(entry.SourceOrTarget(), DeviceOr(dc, made), picture);
    if (message != 0) {
        record.importMessage = static_cast<std::uint16_t>(message);
        entry.SetFlags(0x10000, 0x300);
        return false;
    }
    // Reached only after a successful read, so a failed import leaves the forms the record already
    // had.
    record.DropForms();
    record.metafileKind = picture.metafile.kind == lwp::MetafileKind::Enhanced ? kPictureEmf : kPictureWmf;
    record.metafile = std::move(picture.metafile.bytes);
    record.originX = picture.originX;
    record.originY = picture.originY;
    record.extentX = picture.extentX;
    record.extentY = picture.extentY;
    record.unitsX = picture.unitsX;
    record.unitsY = picture.unitsY;
    record.mapMode = static_cast<std::uint32_t>(picture.mapMode);
    record.importMessage = 0;
    entry.SetFlags(0x300, 0x10000);
    return true;
}

bool NativeMetafileBinding::ExportFile(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    PictureRecord& record = entry.Picture();
    // Short-circuits: a metafile already held is exported as it is, and the import binding is
    // asked only when there is none.
    if (!record.HasMetafile() && !(record.importBinding && record.importBinding->RealizeMetafile(entry, dc))) {
        record.exportMessage = 5401;
        return false;
    }
    MetafilePicture picture;
    picture.metafile.kind = record.metafileKind == kPictureEmf ? lwp::MetafileKind::Enhanced : lwp::MetafileKind::Windows;
    picture.metafile.bytes = record.metafile;
    picture.originX = record.originX;
    picture.originY = record.originY;
    picture.extentX = record.extentX;
    picture.extentY = record.extentY;
    // The record's units count only when both are positive; otherwise the defaults of
    // MetafilePicture stand for both axes.
    if (record.unitsX > 0 && record.unitsY > 0) {
        picture.unitsX = record.unitsX;
        picture.unitsY = record.unitsY;
    }
    std::unique_ptr<lwp::DeviceContext> made;
    if (!ExportMetafileFile(entry.TargetOrSource(), picture, DeviceOr(dc, made))) {
        record.exportMessage = 5401;
        return false;
    }
    record.exportMessage = 0;
    entry.targetFlags |= 0x1;
    return true;
}

// Writes only what the record already holds in the Windows form; unlike ExportFile it neither
// imports nor converts.
bool NativeMetafileBinding::WritePlaceableMetafile(const std::string& target, PictureRecord& picture)
{
    if (!picture.HasMetafile() || picture.metafileKind != kPictureWmf) return false;
    lwp::Metafile windows;
    windows.kind = lwp::MetafileKind::Windows;
    windows.bytes = picture.metafile;
    const lwp::LRect box{picture.originX, picture.originY, picture.originX + picture.extentX, picture.originY + picture.extentY};
    // The leading :: reaches the free function; without it the name would resolve to this member.
    return ::WritePlaceableMetafile(target, windows, box, picture.unitsY);
}

// Reads the file only while the record has no metafile, so repeated calls after a success cost
// nothing, and a call after a failure tries again.
bool NativeMetafileBinding::RealizeMetafile(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    return entry.Picture().HasMetafile() || ImportFile(entry, dc);
}

// Reports what is held without reading anything; RealizeMetafile is the call that loads.
bool NativeMetafileBinding::EnsureImported(GraphicEntry& entry, lwp::DeviceContext*) { return entry.Picture().HasMetafile(); }

// May read the file, and so change the record and the entry's flags, before it can answer.
int NativeMetafileBinding::PictureKind(GraphicEntry& entry, lwp::DeviceContext* dc)
{
    return RealizeMetafile(entry, dc) ? entry.Picture().metafileKind : kPictureNoKind;
}

void RegisterNativeMetafileBinding()
{
    RegisterImageBinding(kLibraryNative, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<NativeMetafileBinding>(direction, entry, service);
    });
}
