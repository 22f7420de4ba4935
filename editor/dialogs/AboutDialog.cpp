/*
 * Builds the About box from a dialog template in the application's resources, then fills in its
 * title, product line and version. The controls must exist before the texts are set, since they
 * are found by id. A control that is absent from the layout is skipped.
 */
#include "AboutDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "AppResources.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

constexpr const char* kProduct = "Lumenwrite";
constexpr unsigned kTitleFormat = 4606;
constexpr unsigned kProductLine = 4667;

}  // namespace

CAppAboutDlg::CAppAboutDlg(QWidget* parent, unsigned templateId, const std::string& version) : QDialog(parent)
{
    afx::DialogTemplate layout;
    // The general template is loaded only when the requested one fails. If both fail, the box
    // keeps its default size and gets no controls.
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, layout) ||
        afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kAppAboutDlg, layout))
        setFixedSize(afx::BuildDialogControls(layout, this));
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    OnInitDialog(version);
}

void CAppAboutDlg::OnInitDialog(const std::string& version)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Centring uses the box's own width and height, so the size must be set before this runs.
    if (screen) move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    setWindowTitle(QString::fromUtf8(FormatText(GetResText(kTitleFormat).c_str(), kProduct).c_str()));
    if (auto* name = qobject_cast<QLabel*>(afx::GetDlgItem(this, kNameField))) {
        // The field is two lines high: a product line longer than its width
        // goes on to the second rather than being cut.
        name->setWordWrap(true);
        name->setText(QString::fromUtf8(kProduct) + QLatin1Char(' ') + QString::fromUtf8(GetResText(kProductLine).c_str()));
    }
    if (auto* field = qobject_cast<QLabel*>(afx::GetDlgItem(this, kVersionField))) field->setText(QString::fromUtf8(version.c_str()));
}

// Returns 1 for OK and 2 for any other way of closing.
int CAppAboutDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }
