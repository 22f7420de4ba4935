// PostScript through Ghostscript and PDF pages through poppler (PdfPages.h).
//
// Ghostscript runs as a program from an argument vector (never a shell),
// always with -dSAFER, so a PostScript file cannot open, write, rename or
// delete files or start programs; it gets a time limit and an address-space
// limit. The page size is checked before anything is rendered.
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ImageFiles.h"
#include "PdfPages.h"
#include "PictureDecoder.h"

namespace lwp {

// The first line carrying the comment without "(atend)" decides; a deferred one is skipped, so
// values further down still count if they come within the 200 reads. Four numbers and a positive
// width and height are required. On false, box may already be partly overwritten.
bool EpsBoundingBox(const std::string& path, double box[4])
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (int lines = 0; lines < 200 && !file.atEnd(); ++lines) {
        const QByteArray line = file.readLine(512);
        if (line.startsWith("%%BoundingBox:") && !line.contains("(atend)")) {
            return std::sscanf(line.constData() + 14, "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) == 4 && box[2] > box[0] &&
                   box[3] > box[1];
        }
    }
    return false;
}

namespace {

// A point is 1/72 inch: 612 x 792 points at 96 dpi become 816 x 1056 pixels. Working in doubles
// avoids integer overflow, and a NaN fails the comparisons.
bool PageFits(double widthPoints, double heightPoints, double dpi, const ImageLimits& limits)
{
    const double w = std::ceil(widthPoints * dpi / 72.0), h = std::ceil(heightPoints * dpi / 72.0);
    return w >= 1 && h >= 1 && w <= limits.maxSide && h <= limits.maxSide && w * h <= double(limits.maxPixels);
}

}  // namespace

int RenderPostScript(const std::string& path, double dpi, QImage& out, const ImageLimits& limits, std::string* message)
{
    out = QImage();
    double box[4] = {};
    if (!EpsBoundingBox(path, box)) return kImageDamaged;
    // Written as a negation so that a NaN dpi is refused too.
    if (!(dpi > 0) || !PageFits(box[2] - box[0], box[3] - box[1], dpi, limits)) return kImageTooLarge;
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty()) return kImageNoFormat;
    // The folder and the page in it are deleted when this function returns, so the picture must be
    // loaded before then.
    QTemporaryDir folder;
    if (!folder.isValid()) return kImageCannotWrite;
    const QString png = folder.filePath("page.png");
    QProcess process;
    process.setProgram(gs);
    // The "--" ends the switches, so a path that begins with a dash is still taken as the file to
    // run.
    process.setArguments({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-dFirstPage=1", "-dLastPage=1", "-sDEVICE=png16m",
                          "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", QString("-r%1").arg(dpi, 0, 'f', 3), "-sOutputFile=" + png, "--",
                          QString::fromStdString(path)});
    // Leaves Ghostscript no input to wait for.
    process.setStandardInputFile(QProcess::nullDevice());
    // -dSAFER lets PostScript use files in the temporary folder: that is
    // the private folder of this run, not the system's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) environment.insert(name, folder.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const auto bytes = static_cast<rlim_t>(limits.processBytes);
    // Runs in the child before Ghostscript starts, so the address-space limit binds the child and
    // not this program.
    process.setChildProcessModifier([bytes] {
        const rlimit memory{bytes, bytes};
        setrlimit(RLIMIT_AS, &memory);
    });
    process.start();
    if (!process.waitForFinished(limits.seconds * 1000)) {
        process.kill();
        process.waitForFinished(2000);
        return kImageTimeOut;
    }
    // Holds both output channels, merged above. It is set for refused runs as well, but stays
    // untouched after a time-out or an earlier return.
    if (message) *message = process.readAll().toStdString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return kImageRefused;
    QImage image;
    // Ghostscript's output passes the same checks as any other PNG; a missing or oversized page is
    // reported as a refusal.
    if (ReadRasterFile(png.toStdString(), "png", image, limits) != kImageOk) return kImageRefused;
    out = image;
    // Records the resolution asked for: 96 dpi is 3779.5 dots per metre, stored as 3780.
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    out.setDotsPerMeterX(dpm);
    out.setDotsPerMeterY(dpm);
    return kImageOk;
}

int RenderPdfPage(const std::string& path, double dpi, QImage& out, const ImageLimits& limits)
{
    out = QImage();
    QImage image;
    QSizeF points;
    // The callback receives the page size and answers with the resolution to render at, or 0 when
    // dpi is not positive or the page would break the limits.
    const int result = RenderFirstPdfPage(
        QString::fromStdString(path),
        [&](const QSizeF& size) { return dpi > 0 && PageFits(size.width(), size.height(), dpi, limits) ? dpi : 0; }, image, points);
    if (result == kPdfNoLibrary) return kImageNoFormat;
    if (result == kPdfNoSize || result == kPdfRefusedSize) return kImageTooLarge;
    if (result != kPdfPageOk) return kImageDamaged;
    out = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    out.setDotsPerMeterX(dpm);
    out.setDotsPerMeterY(dpm);
    return kImageOk;
}

}  // namespace lwp
