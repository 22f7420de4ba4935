#include "ExportPictures.h"

#include <stdlib.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ByteBuffer.h"
#include "LumenwriteView.h"
#include "platform/gdi/DeviceContext.h"

namespace {

constexpr int kExportPictureDpi = 150;
constexpr const char* kFormulaHeader = "038<p type=\"texpara\" tag=\"Body Text\" >";

// The rectangle of the image that is not white, with a small margin; the
// whole image when it is blank.
QRect InkOf(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return image.rect();
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-2, -2, 2, 2).intersected(image.rect());
}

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

int ExportPictureHost::RenderPicture(GraphicsState* state, ByteBuffer* text, ByteBuffer*, int metafile)
{
    auto* self = state ? static_cast<ExportPictureHost*>(state->host) : nullptr;
    if (!self || !self->view_ || !text || !text->GetData() || metafile) return 0;
    std::string markup(text->GetData());
    // A formula alone becomes a paragraph of body text.
    if (markup.rfind("\n\t\n", 0) != 0) markup = "\n\t\n" + std::string(kFormulaHeader) + markup;
    std::string error;
    const std::unique_ptr<lwp::DeviceContext> picture = self->view_->RenderMarkup(markup, kExportPictureDpi, error);
    const QImage* image = picture ? picture->Image() : nullptr;
    if (!image || image->isNull()) return 0;
    const QImage ink = image->copy(InkOf(*image));
    // Written whole or not at all: the filter reads only a finished file.
    const std::string path = state->FullPath();
    const std::string temporary = path + ".part";
    if (!ink.save(QString::fromStdString(temporary), "PNG")) return 0;
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) return 0;
    state->current.resultKind = 2;
    return 1;
}
