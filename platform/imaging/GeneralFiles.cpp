// The general library: Magick++ (through its module, MagickModule.h) for
// raster types, under resource limits, and only with the coder the type
// names (never one that hands the file to an outside program). PDF and EPS
// go to poppler and Ghostscript.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

#include "ImageFiles.h"
#include "MagickModule.h"
#include "platform/dynlib/DynLib.h"

namespace lwp {
namespace {

const char* CoderOf(const std::string& type)
{
    if (type == "bmp") return "BMP3";
    if (type == "jpg") return "JPEG";
    if (type == "png") return "PNG";
    if (type == "gif") return "GIF";
    if (type == "tif") return "TIFF";
    if (type == "pct") return "PICT";
    return nullptr;
}

// The module's functions; all null when it (or Magick++ under it) is not
// there. Loaded once, kept for the life of the process.
struct MagickModule {
    MagickInitFn init = nullptr;
    MagickReadFn read = nullptr;
    MagickWriteFn write = nullptr;
};

const MagickModule& Module()
{
    static const MagickModule module = [] {
        MagickModule m;
        LibraryHandle library = LoadLibraryPath(FolderOfCode(reinterpret_cast<const void*>(&Module)) + kMagickModuleName);
        if (!library) return m;
        m.init = reinterpret_cast<MagickInitFn>(GetProcByName(library, kMagickInitName));
        m.read = reinterpret_cast<MagickReadFn>(GetProcByName(library, kMagickReadName));
        m.write = reinterpret_cast<MagickWriteFn>(GetProcByName(library, kMagickWriteName));
        if (!m.init || !m.read || !m.write) m = MagickModule();
        return m;
    }();
    return module;
}

}  // namespace

void InitMagick(const ImageLimits& limits)
{
    if (const MagickModule& module = Module(); module.init) module.init(&limits);
}

int ReadGeneralFile(const std::string& path, const std::string& type, QImage& out, double dpi, const ImageLimits& limits)
{
    out = QImage();
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile()) return kImageNoFile;
    if (info.size() > limits.maxFileBytes) return kImageTooLarge;
    const std::string content = ContentType(path);
    if (type == "pdf" || type == "eps") {
        if (content != type) return kImageWrongType;
        return type == "pdf" ? RenderPdfPage(path, dpi, out, limits) : RenderPostScript(path, dpi, out, limits);
    }
    const char* coder = CoderOf(type);
    if (!coder) return kImageNoFormat;
    // PICT has no signature; anything the others recognise is not one.
    if (type == "pct" ? !content.empty() : content != type) return kImageWrongType;
    if (type != "tif" && type != "pct") {
        // The types whose end the bytes tell are checked as for Qt's
        // readers; the decoder then runs under Magick's limits.
        if (const int checked = CheckRasterFile(path, type, limits); checked != kImageOk) return checked;
    }
    const MagickModule& module = Module();
    if (!module.read) return kImageNoFormat;
    InitMagick(limits);
    const std::string spec = std::string(coder) + ":" + path;
    return module.read(&spec, &limits, &out);
}

int WriteGeneralFile(const QImage& source, const std::string& path, const std::string& type, int bitsPerPixel)
{
    const char* coder = CoderOf(type);
    if (!coder) return kImageNoFormat;
    if (source.isNull()) return kImageCannotWrite;
    const MagickModule& module = Module();
    if (!module.write) return kImageNoFormat;
    InitMagick();
    const QString temporary = QString::fromStdString(path) + ".part";
    const std::string spec = std::string(coder) + ":" + temporary.toStdString();
    if (module.write(&source, &spec, &type, bitsPerPixel) != kImageOk) {
        QFile::remove(temporary);
        return kImageCannotWrite;
    }
    if (std::rename(temporary.toStdString().c_str(), path.c_str()) != 0) {
        QFile::remove(temporary);
        return kImageCannotWrite;
    }
    return kImageOk;
}

}  // namespace lwp
