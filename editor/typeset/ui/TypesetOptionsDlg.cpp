/*
 * Shows six pages of typesetting records on one tabbed sheet, one page for each kind and output
 * kind, and saves the lists and choices on OK. The two pages of a kind share one list in options_
 * but each keeps its own chosen id. A page is asked through OnKillActive before it is left, both
 * on a tab change and on OK. The lists are saved before the sheet closes, and a refusal keeps it
 * open without undoing that save.
 */
#include "TypesetOptionsDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "TypesetStrings.h"

using namespace lw::typeset;

namespace {

// Where the sheet remembers its last page.
constexpr int kPageSection = 1243;
constexpr int kPageKey = 1253;

}  // namespace

CTypesetOptionsDlg::CTypesetOptionsDlg(QWidget* parent, lwp::ModuleHandle templates, PassSettings& settings, unsigned captionId,
                                       int optionSet)
    : QDialog(parent), settings_(settings), options_(settings, optionSet)
{
    setWindowTitle(QString::fromStdString(UiText(captionId)));
    tabs_ = new QTabWidget(this);
    // Every page's tab in sight: the sheet is as wide as its tabs.
    tabs_->setUsesScrollButtons(false);
    // The order matters beyond looks: the tab index is what accept stores as the last page, so
    // moving an entry changes what a remembered number opens. There must be at least as many
    // entries as pages_ has slots.
    const struct {
        int kind;
        bool pdf;
        unsigned title;
    } tabs[] = {{kPrintPass, false, 4708}, {kPreviewPass, false, 4706}, {kFormatterPass, false, 4710},
                {kPrintPass, true, 4709},  {kPreviewPass, true, 4707},  {kFormatterPass, true, 4711}};
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const auto& t = tabs[i];
        auto* page = new CTypesetChoicesPage(tabs_, templates, t.kind, t.pdf ? "pdf" : "dvi", &settings);
        page->LoadChoice(&options_.List(t.kind), options_.Choice(t.kind, t.pdf));
        pages_[i] = page;
        tabs_->addTab(page, QString::fromStdString(UiText(t.title)));
    }
    auto* ok = new QPushButton(QString::fromStdString("OK"), this);
    auto* cancel = new QPushButton(QString::fromStdString("Cancel"), this);
    ok->setObjectName("1");
    cancel->setObjectName("2");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);

    std::string remembered;
    if (settings_.Read(kPageSection, kPageKey, 0, remembered)) {
        const int tab = std::atoi(remembered.c_str());
        // A remembered number outside the tabs is ignored, leaving the current tab as it is.
        if (tab >= 0 && tab < tabs_->count()) tabs_->setCurrentIndex(tab);
    }
    // Set before the signal is connected, so restoring the remembered tab doesn't ask a page for
    // permission to leave.
    shownTab_ = tabs_->currentIndex();
    // A page that refuses to be left keeps the sheet on it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == shownTab_) return;
        // currentChanged arrives after the switch, so the page being left is found through
        // shownTab_. If tab 0 refuses a click on tab 2, the index goes back to 0 with signals
        // blocked and shownTab_ stays 0.
        if (!Page(shownTab_)->OnKillActive()) {
            QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(shownTab_);
            return;
        }
        shownTab_ = tab;
    });
}

// Null when no page matches. The callers in accept don't test for it; they rely on the
// constructor's table pairing every kind with both output kinds.
CTypesetChoicesPage* CTypesetOptionsDlg::Page(int kind, bool pdf) const
{
    for (CTypesetChoicesPage* page : pages_)
        if (page->Kind() == kind && (page->OutputKind() == "pdf") == pdf) return page;
    return nullptr;
}

int CTypesetOptionsDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void CTypesetOptionsDlg::accept()
{
    const bool leave = Page(tabs_->currentIndex())->OnKillActive();
    if (leave) settings_.Write(kPageSection, kPageKey, 0, std::to_string(tabs_->currentIndex()));
    // The lists are saved even when the page refused: its changes are the
    // author's, and a second OK saves them again.
    for (int kind : {kFormatterPass, kPreviewPass, kPrintPass}) {
        CTypesetChoicesPage* dvi = Page(kind, false);
        CTypesetChoicesPage* pdf = Page(kind, true);
        // Either page's change saves the shared list, and one save covers both.
        if (!dvi->IsModified() && !pdf->IsModified()) continue;
        // The ids change in the save: the pages follow their records.
        TypesetPassList& list = options_.List(kind);
        // The records are looked up while the old ids still hold, and their new ids are read after
        // the save. If record 7 became 3, a later Find(7) would miss it or hit another. An id
        // without a record is left alone.
        TypesetPass* chosen[2] = {list.Find(dvi->ChosenId()), list.Find(pdf->ChosenId())};
        options_.SaveList(kind, dvi->ChosenId(), pdf->ChosenId());
        if (chosen[0]) dvi->SetChosenId(chosen[0]->Id());
        if (chosen[1]) pdf->SetChosenId(chosen[1]->Id());
    }
    if (leave) QDialog::accept();
}
