#include "ExportPictures.h"

#include <stdlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "AsciiText.h"
#include "ByteBuffer.h"
#include "ExportGraphicsSettings.h"
#include "LumenwriteView.h"
#include "NativeMetafileBinding.h"
#include "ViewFiles.h"
#include "platform/gdi/DeviceContext.h"

namespace {

constexpr int kExportPictureDpi = 150;
constexpr const char* kFormulaHeader = "038<p type=\"texpara\" tag=\"Body Text\" >";

}  // namespace

ExportPictureHost::ExportPictureHost(LumenwriteView* view) : view_(view)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lw_exportpictures_XXXXXX").string();
    if (view_ && ::mkdtemp(pattern.data())) folder_ = pattern;
    graphics_.basePath = folder_ + "/picture";
    graphics_.defaults.extension = ".png";
    graphics_.host = this;
    services_.graphics = &graphics_;
    services_.formulaRenderer = &ExportPictureHost::RenderPicture;
}

ExportPictureHost::~ExportPictureHost()
{
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

void ExportPictureHost::NameBy(std::unique_ptr<ExportGraphicsSettings> settings) { names_ = std::move(settings); }

void ExportPictureHost::NamePicture(GraphicsState& state)
{
    if (!names_ || state.current.number <= 0) return;
    names_->BeginPlot(state.current.number, 0);
    const std::string name = names_->ExpandNameTemplate().str();
    // The name is a file's: no folder of its own, nothing hidden, nothing
    // a file system refuses.
    if (name.empty() || name.size() > 200 || name.front() == '.' || name.find_first_of("/\\:*?\"<>|") != std::string::npos) return;
    // A template that names two pictures alike (no number in it) would
    // have the second overwrite the first: the second keeps its own name.
    const auto [at, added] = namesGiven_.emplace(name, state.current.number);
    if (!added && at->second != state.current.number) return;
    state.current.name = name;
}

int ExportPictureHost::RenderPicture(GraphicsState* state, ByteBuffer* text, ByteBuffer*, int metafile)
{
    auto* self = state ? static_cast<ExportPictureHost*>(state->host) : nullptr;
    if (!self || !self->view_ || !text || !text->GetData()) return 0;
    std::string markup(text->GetData());
    // A formula alone becomes a paragraph of body text.
    if (markup.rfind("\n\t\n", 0) != 0) markup = "\n\t\n" + std::string(kFormulaHeader) + markup;
    std::string error;
    self->NamePicture(*state);
    const std::string path = state->FullPath();
    if (metafile) {
        // Shapes and text stay records; the picture's type is the file's
        // (a Windows metafile for ".wmf", else an enhanced one).
        const lwp::MetafileKind kind = asciitext::EqualNoCase(std::filesystem::path(path).extension().string(), ".wmf")
                                           ? lwp::MetafileKind::Windows
                                           : lwp::MetafileKind::Enhanced;
        LumenwriteView::MetafileUnits units;
        const lwp::Metafile picture = self->view_->RenderMarkupMetafile(markup, kind, error, nullptr, true, &units);
        if (!picture.Valid()) return 0;
        // Written whole or not at all: the filter reads only a finished
        // file. A Windows metafile's file carries its size and units.
        const bool written = kind == lwp::MetafileKind::Windows
                                 ? WritePlaceableMetafile(path, picture, lwp::LRect{0, 0, units.width, units.height}, units.perInch)
                                 : viewfiles::WriteWhole(
                                       path, path + ".part",
                                       std::string(reinterpret_cast<const char*>(picture.bytes.data()), picture.bytes.size()));
        if (!written) return 0;
        state->current.resultKind = 2;
        return 1;
    }
    const std::unique_ptr<lwp::DeviceContext> picture = self->view_->RenderMarkup(markup, kExportPictureDpi, error);
    const QImage* image = picture ? picture->Image() : nullptr;
    if (!image || image->isNull()) return 0;
    const QImage ink = image->copy(LumenwriteView::InkOf(*image));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !ink.save(&buffer, "PNG") ||
        !viewfiles::WriteWhole(path, path + ".part", bytes.toStdString()))
        return 0;
    state->current.resultKind = 2;
    return 1;
}
