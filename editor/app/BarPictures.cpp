// The tool bars' pictures from the desktop's icon theme: the commands that
// the freedesktop icon names cover show the theme's picture; the others
// keep the images of the bars' own strips (tools/toolbarart).
#include <QAction>
#include <QIcon>

#include <map>

#include "MainFrame.h"
#include "SymbolPalettes.h"

namespace {

const std::map<unsigned, const char*>& ThemeNames()
{
    static const std::map<unsigned, const char*> kNames = {
        {viewcmd::kFileNew, "document-new"},
        {viewcmd::kFileOpen, "document-open"},
        {viewcmd::kFileSave, "document-save"},
        {viewcmd::kFilePrint, "document-print"},
        {viewcmd::kFilePrintPreview, "document-print-preview"},
        {viewcmd::kSpellCheck, "tools-check-spelling"},
        {viewcmd::kEditCut, "edit-cut"},
        {viewcmd::kEditCopy, "edit-copy"},
        {viewcmd::kEditPaste, "edit-paste"},
        {viewcmd::kEditUndo, "edit-undo"},
        {viewcmd::kStop, "process-stop"},
        {viewcmd::kLinkHistoryBack, "go-previous"},
        {viewcmd::kLinkHistoryForward, "go-next"},
        {viewcmd::kEditFind, "edit-find"},
        {viewcmd::kEditReplace, "edit-find-replace"},
        {viewcmd::kInsertPicture, "insert-image"},
        {viewcmd::kHypertextLink, "insert-link"},
        {viewcmd::kUserSetup, "preferences-system"},
    };
    return kNames;
}

}  // namespace

void CMainFrame::ApplyThemePictures()
{
    // A session without a desktop (a bare X server, off screen) names no
    // theme: the freedesktop default theme stands in where it is installed.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) QIcon::setThemeName(QStringLiteral("Adwaita"));
    for (const auto& entry : bars_) {
        auto* bar = dynamic_cast<afx::CToolBar*>(entry->bar);
        if (!bar) continue;
        for (std::uint16_t command : bar->Buttons()) {
            const auto name = ThemeNames().find(command);
            if (name == ThemeNames().end()) continue;
            const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name->second));
            if (!themed.isNull()) CommandAction(command)->setIcon(themed);
        }
    }
}
