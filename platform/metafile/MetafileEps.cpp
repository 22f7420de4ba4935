#include "MetafileEps.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "MetafilePlayer.h"

namespace lwp {
namespace {

// Replaces the bounding box comments in the header of the EPS file.
bool SetBoundingBox(const std::string& path, double widthPt, double heightPt)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype headerEnd = std::min<qsizetype>(bytes.size(), 4096);
    bool found = false;
    for (const QByteArray& key : {QByteArray("%%BoundingBox:"), QByteArray("%%HiResBoundingBox:")}) {
        const qsizetype at = bytes.indexOf("\n" + key);
        if (at < 0 || at >= headerEnd) continue;
        const qsizetype end = bytes.indexOf('\n', at + 1);
        if (end < 0) continue;
        const QByteArray line = key == "%%BoundingBox:"
                                    ? key + " 0 0 " + QByteArray::number(std::ceil(widthPt)) + " " +
                                          QByteArray::number(std::ceil(heightPt))
                                    : key + " 0 0 " + QByteArray::number(widthPt, 'f', 2) + " " +
                                          QByteArray::number(heightPt, 'f', 2);
        bytes.replace(at + 1, end - at - 1, line);
        found = true;
    }
    if (!found || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

}  // namespace

bool ConvertMetafileFileToEps(const std::string& input, const std::string& output, std::string* why, int timeoutMs)
{
    std::string ignored;
    std::string& error = why ? *why : ignored;
    MetafileFile file;
    if (!ReadMetafileFile(input, file)) {
        error = "not a metafile";
        return false;
    }
    const Metafile& m = file.metafile;
    // The page: the picture's size in points, and for a Windows metafile
    // the window it is drawn in.
    double widthPt = 0, heightPt = 0;
    LPoint window{0, 0};
    if (file.kind == MetafileFileKind::Enhanced) {
        EmfHeader h;
        if (!ReadEmfHeader(m, h)) return error = "not a metafile", false;
        widthPt = (static_cast<double>(h.frame.right) - h.frame.left) * 72.0 / 2540.0;
        heightPt = (static_cast<double>(h.frame.bottom) - h.frame.top) * 72.0 / 2540.0;
    } else {
        MetafilePlayer measured;
        MeasureMetafile(m, measured);
        if (file.kind == MetafileFileKind::Placeable && file.unitsPerInch > 0) {
            window = {SpanOf(file.box.left, file.box.right), SpanOf(file.box.top, file.box.bottom)};
            widthPt = std::fabs(static_cast<double>(window.x)) * 72.0 / file.unitsPerInch;
            heightPt = std::fabs(static_cast<double>(window.y)) * 72.0 / file.unitsPerInch;
        }
        // The metafile's own window wins over the header's box, which
        // gives only the size.
        if (measured.LargestExtent().x > 0 && measured.LargestExtent().y > 0) {
            window = measured.LargestExtent();
            if (widthPt <= 0) {
                widthPt = window.x * 72.0 / 96.0;
                heightPt = window.y * 72.0 / 96.0;
            }
        }
    }
    if (!(widthPt >= 1 && heightPt >= 1 && widthPt < 14400 && heightPt < 14400)) {
        error = "the picture has no usable size";
        return false;
    }
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty()) {
        error = "EPS export needs Ghostscript";
        return false;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) return error = "no temporary folder", false;
    const QString pdf = folder.filePath("page.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(widthPt, heightPt), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter painter(&writer);
        if (!painter.isActive()) return error = "the PDF page could not be made", false;
        const LRect page{0, 0, writer.width(), writer.height()};
        bool played;
        if (m.kind == MetafileKind::Enhanced) {
            MetafilePlayer player(&painter);
            played = PlayEnhancedMetafile(m, player, page);
        } else {
            if (window.x == 0 || window.y == 0) window = {page.right, page.bottom};
            MetafilePlayer player(&painter, {8, {0, 0}, window, {0, 0}, {page.right, page.bottom}});
            played = PlayMetafile(m, player);
        }
        if (!played) return error = "the metafile could not be played", false;
    }
    const std::string temporary = output + ".lwtmp";
    QProcess process;
    process.setProgram(gs);
    process.setArguments({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=eps2write",
                          "-sOutputFile=" + QString::fromStdString(temporary), "--", pdf});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        std::remove(temporary.c_str());
        error = "Ghostscript could not write the EPS file";
        return false;
    }
    // Ghostscript bounds what is drawn; the picture is the whole page.
    if (!SetBoundingBox(temporary, widthPt, heightPt)) {
        std::remove(temporary.c_str());
        error = "Ghostscript wrote no EPS header";
        return false;
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "the EPS file could not be put in place";
        return false;
    }
    return true;
}

}  // namespace lwp
