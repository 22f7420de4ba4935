// Metafiles from outside (files, the clipboard, documents): the player must
// stay inside every record, refuse what is malformed and never hang, in
// each of its modes; what our recorder writes while replaying must play.
// Inputs that are not a metafile are wrapped as the records of one, by the
// first byte: even a Windows metafile, odd an enhanced one.
// Seeds: recorded by the initializer into $LW_METAFILE_SEEDS when set.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/metafile/MetafilePlayer.h"
#include "platform/metafile/MetafileRecorder.h"

namespace {

using namespace lwp;

void Save(const std::string& path, const Metafile& m)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(m.bytes.data()), static_cast<std::streamsize>(m.bytes.size()));
}

void WriteSeeds(const char* folder)
{
    int n = 0;
    for (const MetafileKind kind : {MetafileKind::Windows, MetafileKind::Enhanced}) {
        MetafileRecorder recorder(kind, 60, 40, 96);
        QPainter p(&recorder);
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(Qt::blue);
        p.drawRect(5, 5, 20, 10);
        p.drawEllipse(30, 5, 20, 20);
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        p.setClipRect(2, 2, 50, 30);
        p.drawImage(QRect(10, 20, 20, 15), image);
        p.drawText(QPoint(5, 35), QStringLiteral("Ab"));
        p.end();
        recorder.Writer().SelectPalette(recorder.Writer().CreatePalette({Rgb(1, 2, 3), Rgb(4, 5, 6)}), true);
        recorder.Writer().Escape(4115, {'%', '!'});
        Save(std::string(folder) + "/seed-" + std::to_string(++n), recorder.Finish({Rgb(9, 9, 9)}));
    }
}

Metafile Wrap(const std::uint8_t* data, std::size_t size)
{
    Metafile m;
    if (MetafileFromBits(data, size, m) || size == 0) return m;
    const bool enhanced = data[0] & 1;
    MetafileWriter writer(enhanced ? MetafileKind::Enhanced : MetafileKind::Windows);
    Metafile shell = writer.Finish({0, 0, 1000, 1000}, {100, 100}, {10000, 10000});
    // The header, the bytes as records, the end record.
    const std::size_t header = enhanced ? ReadU32(shell.bytes.data(), shell.bytes.size(), 4) : 18;
    std::vector<std::uint8_t> bytes(shell.bytes.begin(), shell.bytes.begin() + static_cast<std::ptrdiff_t>(header));
    bytes.insert(bytes.end(), data + 1, data + size);
    bytes.insert(bytes.end(), shell.bytes.begin() + static_cast<std::ptrdiff_t>(header), shell.bytes.end());
    m.kind = enhanced ? MetafileKind::Enhanced : MetafileKind::Windows;
    m.bytes = std::move(bytes);
    return m;
}

bool Play(const Metafile& m, QPainter& painter, int mode)
{
    MetafilePlayer player(&painter, {8, {0, 0}, {1000, 1000}, {0, 0}, {64, 48}});
    if (mode == 3) player.SetOffsetMode({100, 50}, {1000, 1000});
    return m.kind == MetafileKind::Enhanced ? PlayEnhancedMetafile(m, player, {0, 0, 64, 48}) : PlayMetafile(m, player);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    if (const char* seeds = std::getenv("LW_METAFILE_SEEDS")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Metafile m = Wrap(data, size);
    if (!m.Valid()) return 0;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Play(m, painter, 1);
        Play(m, painter, 3);
    }
    MetafilePlayer measured;
    MeasureMetafile(m, measured);
    EmfHeader eh;
    ReadEmfHeader(m, eh);
    EmfPaletteEntries(m);
    // Replayed through the recorder; what it wrote must play in full.
    for (const MetafileKind kind : {MetafileKind::Windows, MetafileKind::Enhanced}) {
        MetafileRecorder recorder(kind, 64, 48, 96);
        bool played;
        {
            QPainter painter(&recorder);
            played = Play(m, painter, 1);
        }
        const Metafile again = recorder.Finish();
        if (played) {
            QImage check(16, 12, QImage::Format_RGB32);
            QPainter painter(&check);
            if (!Play(again, painter, 1)) __builtin_trap();
        }
    }
    return 0;
}
