// The view's commands around output and its own display: the page setup
// of the document (paper, margins, headers and footers, page numbers),
// the print dialog (a printer, or a PDF file), the selection as a picture
// (into a file, or onto the clipboard), paste special (which of the
// clipboard's forms to paste, and how) and the magnification dialog.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "Clipboard.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "NativeMetafileBinding.h"
#include "PageSetupSheet.h"
#include "PasteSpecialDialog.h"
#include "PositionRunners.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"
#include "ZoomDialog.h"
#include "platform/afx/Afx.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "AlertIds.h"
#include "RequestCodes.h"

using viewcmd::CommandState;

namespace {

constexpr std::int32_t kPoint = lwp::kLogicalPerPoint;
// The resolution of pictures of the selection.
constexpr int kPictureDpi = 300;


// ---- Page setup -------------------------------------------------------------------------------

void PageSetupCommand(LumenwriteView& view)
{
    LumenwriteDoc& document = view.GetDocument();
    DocumentProperties* properties = document.GetDocumentProperties();
    if (document.IsReadOnly() || !properties) return;
    PageSetup setup = document.GetPageSetup();
    // The numbering page writes its slot as it closes: Cancel must find
    // the properties as they were.
    CPageSetupSheet sheet(&view, setup, *properties);
    sheet.ChooseStartPage();
    if (view.DoModalFromView([&] { return RunViewModal(sheet); }) != CLWZPropertySheet::kIdOk) return;
    if (!document.SetPageSetup(setup)) return;
    // An open preview shows the pages of the old setup: it goes.
    view.ClosePreview();
}

// ---- Printing ---------------------------------------------------------------------------------

// Prints the document: on the printer the print dialog chooses, or
// without it (direct) on the default printer.
void PrintCommand(LumenwriteView& view, bool direct)
{
    LumenwriteDoc& document = view.GetDocument();
    QPrinter printer(QPrinter::HighResolution);
    const std::int32_t width = view.PaperWidth(), height = view.PaperHeight();
    const QSizeF points(std::min(width, height) / double(kPoint), std::max(width, height) / double(kPoint));
    printer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch));
    printer.setPageOrientation(width > height ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    // The name a print to a file offers: the document's own, with .pdf.
    const std::filesystem::path source(document.GetPathName().str());
    printer.setDocName(QString::fromStdString(source.stem().string()));
    if (direct) {
        if (!DefaultViewPrinter(printer)) {
            afx::AfxMessageBox("No printer is set up to print on.", afx::MB_OK);
            return;
        }
    } else if (view.DoModalFromView([&] { return AskViewPrinter(&view, printer) ? 1 : 2; }) != 1) {
        return;
    }
    std::string error;
    bool done = false;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // The paper as the dialog left it.
        const QSizeF paper = printer.pageLayout().fullRectPoints().size();
        const std::string path = printer.outputFileName().toStdString();
        if (path.empty()) error = "No file was named to print into.";
        else
            done = view.PrintToPdf(path, static_cast<std::int32_t>(paper.width() * kPoint + 0.5),
                                   static_cast<std::int32_t>(paper.height() * kPoint + 0.5), error);
    } else {
        done = view.PrintOnPrinter(printer, error);
    }
    if (!done) afx::AfxMessageBox(error, afx::MB_OK);
}

// ---- Pictures of the selection ----------------------------------------------------------------

std::string LowerExtension(const std::string& path) { return asciitext::Lowered(std::filesystem::path(path).extension().string()); }

// The picture types a picture of the selection is written as: what Qt
// writes, by extension.
struct PictureType {
    const char* description;
    const char* patterns;
    const char* extension;
    const char* format;
};
constexpr PictureType kPictureTypes[] = {
    {"PNG picture", "*.png", ".png", "PNG"},
    {"JPEG picture", "*.jpg *.jpeg", ".jpg", "JPG"},
    {"BMP picture", "*.bmp", ".bmp", "BMP"},
    // Drawn as records, not as a bitmap.
    {"Enhanced metafile", "*.emf", ".emf", nullptr},
    {"Windows metafile", "*.wmf", ".wmf", nullptr},
};

const PictureType* PictureTypeOf(const std::string& extension)
{
    for (const PictureType& type : kPictureTypes)
        if (extension == type.extension || (extension == ".jpeg" && std::string(type.extension) == ".jpg")) return &type;
    return nullptr;
}

void SavePictureCommand(LumenwriteView& view)
{
    FileDialogChoice choice;
    choice.save = true;
    choice.title = 4222;
    for (const PictureType& type : kPictureTypes) choice.filters.emplace_back(type.description, type.patterns);
    // The type and folder chosen last.
    const std::string remembered = viewfiles::ReadText(1013, 1016);
    for (std::size_t i = 0; i < std::size(kPictureTypes); ++i)
        if (remembered == kPictureTypes[i].extension) choice.filterIndex = static_cast<int>(i);
    choice.defaultExtension = kPictureTypes[choice.filterIndex].extension + 1;
    choice.folder = viewfiles::ReadText(1013, 1017);
    if (view.DoModalFromView([&] { return AskViewFile(&view, choice) ? 1 : 2; }) != 1) return;
    const std::string extension = LowerExtension(choice.path);
    const PictureType* type = PictureTypeOf(extension);
    if (!type) {
        ShowAlert(AlertWarning, alertid::kUnknownPictureType, extension.c_str());
        return;
    }
    viewfiles::WriteText(1013, 1016, type->extension);
    viewfiles::WriteText(1013, 1017, std::filesystem::path(choice.path).parent_path().string());
    std::string error;
    if (!view.SaveSelectionPicture(choice.path, error)) afx::AfxMessageBox(error, afx::MB_OK);
}

QImage PictureImage(const lwp::DeviceContext& picture)
{
    const QImage* image = picture.Image();
    return image ? image->copy() : QImage();
}

// ---- Paste special ----------------------------------------------------------------------------

void PasteSpecialCommand(LumenwriteView& view)
{
    CPasteSpecialDlg dialog(QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr, &view);
    if (view.DoModalFromView([&] { return RunViewModal(dialog); }) != QDialog::Accepted) return;
    LumenwriteDoc& document = view.GetDocument();
    EngineRequest request(req::ReqPaste, document.CommandTarget());
    switch (dialog.ChosenKind()) {
    case CPasteSpecialDlg::kNothing: return;
    case CPasteSpecialDlg::kPicture: {
        // The picture becomes a file beside the document, which the new
        // frame shows (as a plain paste of a picture does).
        const TextString picture = GetEditClipboard().PastePicture();
        if (picture.IsEmpty()) return;
        request.SetCode(req::ReqInsertNode);
        request.SetPair(0, IdPair(17, 1));
        request.SetInteger(10, 1);
        request.SetTextString(8, picture);
        break;
    }
    default:
        request.SetInteger(1, static_cast<std::int32_t>(document.GetKind() & 1));
        request.SetInteger(10, dialog.ChosenKind() == CPasteSpecialDlg::kOwnForm ? kClipboardOwnForm
                               : dialog.ChosenKind() == CPasteSpecialDlg::kText  ? kClipboardText
                                                                                 : kClipboardUnicodeText);
        break;
    }
    request.SetInteger(11, dialog.Option());
    view.ExecuteRequest(request);
}

// ---- Magnification ----------------------------------------------------------------------------

void MagnificationCommand(LumenwriteView& view)
{
    if (!view.Controller()) return;
    CZoomDlg zoom(&view, view.GetZoom(), view.GetDocument().GetKind() != 0);
    if (view.DoModalFromView([&] { return RunViewModal(zoom); }) != QDialog::Accepted) return;
    view.SetZoom(zoom.Percent());
}

}  // namespace

std::int32_t LumenwriteView::PaperWidth() { return document_.GetPageSetup().paperWidth * kPoint; }
std::int32_t LumenwriteView::PaperHeight() { return document_.GetPageSetup().paperHeight * kPoint; }

bool LumenwriteView::PrintOnPrinter(QPrinter& printer, std::string& error)
{
    if (!document_.File()) {
        error = "The document has no content to draw.";
        return false;
    }
    // The page is drawn from the paper's corner in logical units; what the
    // printer cannot reach is the print layout's to keep clear.
    printer.setFullPage(true);
    printer.setResolution(lwp::kLogicalPerInch);
    const QPageLayout layout = printer.pageLayout();
    const QRectF paper = layout.fullRectPoints();
    const QMarginsF reach = layout.minimumMargins();
    const auto units = [](double points) { return static_cast<std::int32_t>(points * kPoint + 0.5); };
    const lwp::LRect unprintable{units(reach.left()), units(reach.top()), units(reach.right()), units(reach.bottom())};
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateOnPagedDevice(&printer, units(paper.width()), units(paper.height()),
                                                                                     unprintable);
    if (!dc) {
        error = "The printer " + printer.printerName().toStdString() + " cannot be used.";
        return false;
    }
    const bool range = printer.printRange() == QPrinter::PageRange;
    if (!PrintPages(*dc, range ? printer.fromPage() : 0, range ? printer.toPage() : 0, error)) {
        printer.abort();
        dc->Finish();
        return false;
    }
    if (!dc->Finish()) {
        error = "The printer " + printer.printerName().toStdString() + " did not take the document.";
        return false;
    }
    return true;
}

bool LumenwriteView::SaveSelectionPicture(const std::string& path, std::string& error)
{
    const PictureType* type = PictureTypeOf(LowerExtension(path));
    if (!type) {
        error = "Pictures of the type " + LowerExtension(path) + " cannot be written.";
        return false;
    }
    QByteArray bytes;
    std::string warning;
    if (!type->format) {
        const bool enhanced = std::string(type->extension) == ".emf";
        MetafileUnits units;
        const lwp::Metafile metafile = RenderSelectionMetafile(enhanced ? lwp::MetafileKind::Enhanced : lwp::MetafileKind::Windows, error,
                                                               &warning, &units);
        if (!metafile.Valid()) return false;
        // A Windows metafile's file says its size and units in its
        // placeable header: without it readers take its units for screen
        // pixels.
        if (!enhanced) {
            if (!WritePlaceableMetafile(path, metafile, lwp::LRect{0, 0, units.width, units.height}, units.perInch)) {
                error = "Cannot write the file " + path + ".";
                return false;
            }
            if (!warning.empty()) afx::AfxMessageBox(warning, afx::MB_OK);
            return true;
        }
        bytes = QByteArray(reinterpret_cast<const char*>(metafile.bytes.data()), static_cast<qsizetype>(metafile.bytes.size()));
    } else {
        std::unique_ptr<lwp::DeviceContext> picture = RenderSelection(kPictureDpi, error);
        if (!picture) return false;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!PictureImage(*picture).save(&buffer, type->format)) {
            error = "The picture cannot be made.";
            return false;
        }
    }
    // Whole or not at all: the file is put in place once complete.
    if (!viewfiles::WriteWhole(path, path + ".lwtmp", bytes.toStdString())) {
        error = "Cannot write the file " + path + ".";
        return false;
    }
    // The picture stands, but it was recorded much coarser than shown.
    if (!warning.empty()) afx::AfxMessageBox(warning, afx::MB_OK);
    return true;
}

bool LumenwriteView::CopySelectionPicture(std::string& error)
{
    std::unique_ptr<lwp::DeviceContext> picture = RenderSelection(kPictureDpi, error);
    if (!picture) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        error = "The clipboard cannot be used.";
        return false;
    }
    // Beside the bitmap, the drawing as an enhanced metafile, which a
    // program that takes one scales without losing detail; the bitmap
    // alone when no metafile can be made.
    auto* data = new QMimeData;
    data->setImageData(PictureImage(*picture));
    std::string unused;
    const lwp::Metafile metafile = RenderSelectionMetafile(lwp::MetafileKind::Enhanced, unused);
    if (metafile.Valid())
        data->setData(QStringLiteral("image/x-emf"),
                      QByteArray(reinterpret_cast<const char*>(metafile.bytes.data()), static_cast<qsizetype>(metafile.bytes.size())));
    clipboard->setMimeData(data);
    return true;
}

bool LumenwriteView::RunSetupCommand(unsigned id)
{
    switch (id) {
    case viewcmd::kFilePageSetup: PageSetupCommand(*this); return true;
    case viewcmd::kFilePrint:
    case viewcmd::kFilePrintDirect:
        // A document whose output is disabled is not printed.
        if (CommandStateOf(id).enabled) PrintCommand(*this, id == viewcmd::kFilePrintDirect);
        return true;
    case viewcmd::kSavePicture: SavePictureCommand(*this); return true;
    case viewcmd::kCopyPicture: {
        std::string error;
        // Failures of the clipboard are silent; a selection that cannot
        // be drawn is said.
        if (!CopySelectionPicture(error) && QGuiApplication::clipboard()) afx::AfxMessageBox(error, afx::MB_OK);
        return true;
    }
    case viewcmd::kEditPasteSpecial: PasteSpecialCommand(*this); return true;
    case viewcmd::kZoom100: SetZoom(100); return true;
    case viewcmd::kZoom200: SetZoom(200); return true;
    case viewcmd::kZoomOther: MagnificationCommand(*this); return true;
    default: break;
    }
    if (id >= viewcmd::kShowInvisibleMarks && id <= viewcmd::kShowButtonFaces) {
        // Without a screen device the view neither offers nor runs it.
        if (!device_) return false;
        SetDisplayFlags(record_.displayFlags ^ (1u << (id - viewcmd::kShowInvisibleMarks)));
        return true;
    }
    return false;
}

void LumenwriteView::SetDisplayFlags(std::uint32_t flags)
{
    if (flags == record_.displayFlags) return;
    record_.displayFlags = flags;
    // The flags change widths (invisible characters' marks, the empty
    // delimiter, buttons): every paragraph is measured again.
    RelayoutForNewLook();
    update();
    SaveViewDefaults();
}

CommandState LumenwriteView::SetupCommandState(unsigned id)
{
    CommandState state;
    // The others' states are the view's command table's.
    if (id == viewcmd::kFilePageSetup) {
        state.handled = true;
        state.enabled = !document_.IsReadOnly() && document_.GetDocumentProperties() != nullptr;
    }
    return state;
}
