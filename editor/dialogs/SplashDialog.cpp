// The splash window.
#include "SplashDialog.h"

#include <QPainter>

#include <cerrno>
#include <cstring>

#include "AppAlerts.h"
#include "AppResources.h"
#include "StringIds.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"
#include "AlertIds.h"

CSplashDlg::CSplashDlg() = default;
CSplashDlg::~CSplashDlg() = default;

bool CSplashDlg::CreateSplash(QWidget* parent, lwp::ModuleHandle templates, const std::string& programFolder)
{
    afx::DialogTemplate layout;
    if (!afx::LoadDialogTemplate(templates, dialogid::kSplashDlg, layout)) return false;
    setParent(parent, Qt::Dialog | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("Splash"));
    setModal(false);
    setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
    resize(afx::BuildDialogControls(layout, this));
    // The result is not looked at: without a picture the window still counts as created, keeps the
    // controls built above and is painted as a plain dialog. The controls must exist by now,
    // because a loaded picture hides them.
    OnInitDialog(programFolder);
    return true;
}

bool CSplashDlg::OnInitDialog(const std::string& programFolder)
{
    const std::string name = GetResText(stringid::kArtResourceLibrary).str();
    const std::string path = programFolder + lwp::BundleFileName(name);
    // An empty library name skips the load and ends in the same alert as a file that cannot be
    // loaded.
    std::unique_ptr<lwp::ResModule> library = name.empty() ? nullptr : lwp::LoadResourceModuleFile(path);
    if (!library) {
        ShowAlert(AlertWarning, alertid::kNoLibrary, path.c_str(), std::strerror(errno ? errno : ENOENT));
        return false;
    }
    bitmap_ = afx::LoadBitmapResource(library.get(), kBitmap);
    library.reset();
    if (bitmap_.isNull()) return false;
    // The picture takes the whole window.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->hide();
    // This replaces the size taken from the template and has to come before the move, which uses
    // the new width and height. A 400 x 300 picture over an owner centred at (800, 500) gets its
    // top left corner at (600, 350).
    setFixedSize(bitmap_.size());
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    return true;
}

void CSplashDlg::paintEvent(QPaintEvent* event)
{
    if (bitmap_.isNull()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), bitmap_);
}
