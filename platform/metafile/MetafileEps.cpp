/*
 * Turns a metafile file into an EPS file in two steps. The metafile is read, sized and played onto
 * a one-page PDF in a temporary folder, and Ghostscript then writes that page as EPS to a
 * temporary file beside the output. The bounding box comments are rewritten to the page size
 * before the file is renamed into place, so a failed conversion leaves an existing output
 * untouched.
 */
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
    // Matches past the first 4096 bytes are ignored, so similar text inside the drawing is left
    // alone. The newline in the search keeps a key in the middle of a line from matching.
    const qsizetype headerEnd = std::min<qsizetype>(bytes.size(), 4096);
    bool found = false;
    for (const QByteArray& key : {QByteArray("%%BoundingBox:"), QByteArray("%%HiResBoundingBox:")}) {
        const qsizetype at = bytes.indexOf("\n" + key);
        if (at < 0 || at >= headerEnd) continue;
        const qsizetype end = bytes.indexOf('\n', at + 1);
        if (end < 0) continue;
        // The first comment takes whole points, rounded up so that no edge is cut off; the second
        // keeps two decimals. 595.28 by 841.89 gives 0 0 596 842 and 0 0 595.28 841.89.
        const QByteArray line = key == "%%BoundingBox:"
                                    ? key + " 0 0 " + QByteArray::number(std::ceil(widthPt)) + " " + QByteArray::number(std::ceil(heightPt))
                                    : key + " 0 0 " + QByteArray::number(widthPt, 'f', 2) + " " + QByteArray::number(heightPt, 'f', 2);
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
    double width = 0, height = 0;
    LPoint window;
    if (!MetafileFileSize(file, width, height, window)) {
        error = "the picture has no usable size";
        return false;
    }
    // Sizes come in hundredths of a millimetre, 2540 to the inch, and a point is 1/72 inch: 21000
    // gives 595.28.
    const double widthPt = width * 72.0 / 2540.0, heightPt = height * 72.0 / 2540.0;
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty()) {
        error = "EPS export needs Ghostscript";
        return false;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) return error = "no temporary folder", false;
    const QString pdf = folder.filePath("page.pdf");
    {
        // The end of this block destroys the painter and then the writer, which completes the PDF
        // before Ghostscript opens it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(widthPt, heightPt), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter painter(&writer);
        if (!painter.isActive()) return error = "the PDF page could not be made", false;
        const bool played = PlayMetafileFile(painter, file, window, {0, 0, writer.width(), writer.height()});
        if (!played) return error = "the metafile could not be played", false;
    }
    const std::string temporary = output + ".lwtmp";
    QProcess process;
    process.setProgram(gs);
    process.setArguments(
        {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=eps2write", "-sOutputFile=" + QString::fromStdString(temporary), "--", pdf});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // A program that cannot start, runs past the limit, crashes or exits with an error ends up
    // here; the kill stops one still running before its partial file is removed.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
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
