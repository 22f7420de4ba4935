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
        {57600, "document-new"},
        {57601, "document-open"},
        {57603, "document-save"},
        {57607, "document-print"},
        {57609, "document-print-preview"},
        {6583, "tools-check-spelling"},
        {57635, "edit-cut"},
        {57634, "edit-copy"},
        {57637, "edit-paste"},
        {57643, "edit-undo"},
        {6516, "process-stop"},
        {6577, "go-previous"},
        {6578, "go-next"},
        {57636, "edit-find"},
        {57641, "edit-find-replace"},
        {6511, "insert-image"},
        {6551, "insert-link"},
        {6587, "preferences-system"},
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
