/*
 * Runs a tabbed dialog whose pages are built from templates and filled on first showing. A tab
 * change goes through OnTabChanged, which asks the page being left, opens the new one when needed
 * and activates it; shown_ records the page last activated. ChooseStartPage makes the first such
 * change, from DoModal or, if that was not used, from showEvent, so pages must be added before
 * either. OK and Cancel then visit the opened pages in order. The settings pointer is shared by
 * the sheets of the program.
 */
#include "PropertySheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "AppResources.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"
#include "settings/IniDbase.h"

namespace {

// Not owned here: the database has to outlive its use by the sheets, or be set back to null.
IniDbase* gSettings = nullptr;

// Storage types the settings database is asked with for a remembered page.
constexpr int kReadType = 6;
constexpr int kWriteType = 2;

constexpr unsigned kOkText = 4232;
constexpr unsigned kCancelText = 4233;

QString ResString(unsigned id, const char* fallback)
{
    const TextString text = GetResText(id);
    return text.IsEmpty() ? QString::fromUtf8(fallback) : QString::fromUtf8(text.c_str());
}

}  // namespace

// ---- Page ---------------------------------------------------------------------------

CLWZPropertyPage::CLWZPropertyPage(unsigned templateId, unsigned captionId, lwp::ModuleHandle templates) : templateId_(templateId)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates ? templates : GetAppResourceHandle(), templateId, layout)) {
        // Controls are placed in dialog units: the page is never smaller
        // than its template, so none of them falls outside the sheet.
        setMinimumSize(afx::BuildDialogControls(layout, this));
        caption_ = QString::fromUtf8(layout.caption.c_str());
    }
    const TextString caption = captionId ? GetResText(captionId) : TextString();
    if (!caption.IsEmpty()) caption_ = QString::fromUtf8(caption.c_str());
    // The mark for a shortcut key is dropped, as the text of a tab would otherwise turn it into
    // one.
    caption_.remove(QLatin1Char('&'));
}

CLWZPropertyPage::~CLWZPropertyPage() = default;

void CLWZPropertyPage::Open()
{
    if (opened_) return;
    // Set before the call, so an Open made from within OnInitDialog returns at once.
    opened_ = true;
    OnInitDialog();
}

// ---- Sheet --------------------------------------------------------------------------

void CLWZPropertySheet::SetSettings(IniDbase* settings) { gSettings = settings; }

IniDbase* CLWZPropertySheet::Settings() { return gSettings; }

CLWZPropertySheet::CLWZPropertySheet(unsigned captionId, QWidget* parent, int firstPage) : QDialog(parent), firstPage_(firstPage)
{
    setWindowTitle(QString::fromUtf8(GetResText(captionId).c_str()).remove(QLatin1Char('&')));
    tabs_ = new QTabWidget(this);
    // Every page's tab in sight: the sheet is as wide as its tabs.
    tabs_->setUsesScrollButtons(false);
    ok_ = new QPushButton(ResString(kOkText, "OK"), this);
    cancel_ = new QPushButton(ResString(kCancelText, "Cancel"), this);
    ok_->setObjectName(QStringLiteral("1"));
    cancel_->setObjectName(QStringLiteral("2"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

CLWZPropertySheet::~CLWZPropertySheet() = default;

void CLWZPropertySheet::AddPage(CLWZPropertyPage* page)
{
    if (!page) return;
    pages_.push_back(page);
    // The first tab added becomes current and would signal it, opening that page before a start
    // page is chosen.
    QSignalBlocker block(tabs_);
    tabs_->addTab(page, page->Caption());
}

CLWZPropertyPage* CLWZPropertySheet::Page(int index) const
{
    // Null also for a page already destroyed, whose QPointer has cleared itself; callers test for
    // it.
    return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)].data() : nullptr;
}

int CLWZPropertySheet::ActiveIndex() const { return tabs_->currentIndex(); }

void CLWZPropertySheet::SetPageMemory(int section, int key)
{
    section_ = section;
    key_ = key;
}

void CLWZPropertySheet::SaveActivePage()
{
    if (section_ < 0 || key_ < 0 || !gSettings) return;
    // Without a tab the index is -1, which is stored as 0.
    gSettings->WriteInt(section_, key_, ActiveIndex() < 0 ? 0 : ActiveIndex(), kWriteType);
}

void CLWZPropertySheet::ChooseStartPage()
{
    int index = firstPage_;
    if (section_ != -1 && key_ != -1 && gSettings) {
        int remembered = 0;
        if (gSettings->GetInt(section_, key_, remembered, kReadType)) index = remembered;
    }
    if (index < 0 || index >= PageCount()) index = 0;
    if (PageCount() == 0) return;
    {
        QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
    }
    // The signal is blocked, and the tab may have been current already, so the change is run by
    // hand; with shown_ at -1 no page is asked whether it may be left.
    shown_ = -1;
    OnTabChanged(index);
}

void CLWZPropertySheet::OnTabChanged(int index)
{
    if (switching_) return;
    if (index == shown_) return;
    CLWZPropertyPage* leaving = Page(shown_);
    if (leaving && !leaving->OnKillActive()) {
        // The page keeps the sheet on it.
        switching_ = true;
        // Going back signals another tab change, which switching_ makes OnTabChanged ignore.
        tabs_->setCurrentIndex(shown_);
        switching_ = false;
        return;
    }
    shown_ = index;
    if (CLWZPropertyPage* page = Page(index)) {
        page->Open();
        page->OnSetActive();
    }
}

bool CLWZPropertySheet::SetActivePage(int index)
{
    if (!Page(index)) return false;
    tabs_->setCurrentIndex(index);
    // The change has been handled by now, so a refusing page has already put the old index back.
    return ActiveIndex() == index;
}

void CLWZPropertySheet::showEvent(QShowEvent* event)
{
    if (shown_ < 0) ChooseStartPage();
    QDialog::showEvent(event);
}

int CLWZPropertySheet::DoModal()
{
    ChooseStartPage();
    return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}

void CLWZPropertySheet::OnOK()
{
    CLWZPropertyPage* active = Page(ActiveIndex());
    // Pages opened earlier were asked when the user left them; the one in view has not been asked
    // yet.
    if (active && !active->OnKillActive()) return;
    SaveActivePage();
    for (CLWZPropertyPage* page : pages_)
        if (page && page->IsOpened()) page->OnOK();
    // The base is named on purpose: accept is overridden to call OnOK and would recurse.
    QDialog::accept();
}

void CLWZPropertySheet::OnCancel()
{
    SaveActivePage();
    for (CLWZPropertyPage* page : pages_)
        if (page && page->IsOpened()) page->OnCancel();
    QDialog::reject();
}
