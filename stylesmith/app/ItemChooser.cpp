/*
 * Shows style items as a sorted list above a column of command buttons, and turns clicks and
 * selection changes into item messages for two sinks. The row in current_ is the one in force,
 * while the list's highlight may run ahead of it until the main window has answered. A new
 * selection or a deletion takes effect only when its sink answers nonzero. While code here moves
 * the highlight itself, changingSelection_ mutes the list's signal. Button states derive from
 * single_ and current_, so a change of either is followed by UpdateButtons.
 */
#include "ItemChooser.h"

#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVariant>

namespace {

// Each row carries its item's pointer as an integer under this role, so rows with equal names
// still lead to their own items.
constexpr int kItemRole = Qt::UserRole + 1;

int CompareNoCase(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); }

}  // namespace

CVChooser::CVChooser(QWidget* parent) : CWYRFormView(107, parent)
{
    list_ = new QListWidget(this);
    list_->setObjectName("chooserList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto button = [this](const char* text, int top, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(name);
        b->setGeometry(6, top, 100, 24);
        return b;
    };
    new_ = button("New item...", 230, "newItem");
    delete_ = button("Delete item", 258, "deleteItem");
    help_ = button("Help", 292, "help");
    preview_ = button("Preview", 320, "preview");
    apply_ = button("Apply", 348, "apply");
    revert_ = button("Revert", 376, "revert");
    QObject::connect(new_, &QPushButton::clicked, this, [this] { ToFrame(WM_ITEM_NEW); });
    QObject::connect(delete_, &QPushButton::clicked, this, [this] { OnDeleteItem(); });
    QObject::connect(help_, &QPushButton::clicked, this, [this] { ToFrame(WM_ITEM_HELP); });
    QObject::connect(preview_, &QPushButton::clicked, this, [this] { ToFrame(WM_ITEM_PREVIEW); });
    QObject::connect(apply_, &QPushButton::clicked, this, [this] { ToFrame(WM_ITEM_APPLY); });
    QObject::connect(revert_, &QPushButton::clicked, this, [this] { ToFrame(WM_ITEM_REVERT); });
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int) {
        if (!changingSelection_) OnSelChange();
    });
    UpdateButtons();
}

void CVChooser::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    list_->setGeometry(2, 2, std::max(0, width() - 4), 150);
}

void CVChooser::resizeEvent(QResizeEvent* event)
{
    // The list ends at y 222 (2 + 220), just above the first button at 230. The max keeps the
    // width from going negative in a pane narrower than 4 pixels.
    list_->setGeometry(2, 2, std::max(0, event->size().width() - 4), 220);
    QWidget::resizeEvent(event);
}

// Without a sink the answer is 0, which OnDeleteItem takes as a refusal.
LRESULT CVChooser::ToFrame(unsigned message, WPARAM wParam, LPARAM lParam) { return frame_ ? frame_(message, wParam, lParam) : 0; }

QPushButton* CVChooser::Button(int id) const
{
    switch (id) {
    case kChooserNew: return new_;
    case kChooserDelete: return delete_;
    case kChooserHelp: return help_;
    case kChooserPreview: return preview_;
    case kChooserApply: return apply_;
    case kChooserRevert: return revert_;
    default: return nullptr;
    }
}

bool CVChooser::IsCommandEnabled(int id) const
{
    switch (id) {
    case kChooserNew: return !single_;
    case kChooserDelete: return !single_ && current_ != -1;
    // The button's own state is the record here, set through EnablePreview; UpdateButtons
    // therefore leaves it alone.
    case kChooserPreview: return preview_->isEnabled();
    default: return true;
    }
}

void CVChooser::UpdateButtons()
{
    list_->setEnabled(!single_);
    new_->setEnabled(IsCommandEnabled(kChooserNew));
    delete_->setEnabled(IsCommandEnabled(kChooserDelete));
}

CStyleItem* CVChooser::EntryItem(int index) const
{
    // A negative index gives null, so OnSelChange may pass current_ while it is still -1.
    const QListWidgetItem* entry = index >= 0 ? list_->item(index) : nullptr;
    return entry ? ParamItem(entry->data(kItemRole).value<qlonglong>()) : nullptr;
}

void CVChooser::ResetList()
{
    changingSelection_ = true;
    list_->clear();
    changingSelection_ = false;
    current_ = -1;
    UpdateButtons();
}

void CVChooser::AddItem(const std::string& name, CStyleItem* item)
{
    const QString text = QString::fromLocal8Bit(name.c_str());
    // Equal names are stepped over, so a duplicate lands after the existing one: adding "BETA" to
    // Alpha, beta, Gamma passes rows 0 and 1 and stops at row 2.
    int row = 0;
    while (row < list_->count() && CompareNoCase(list_->item(row)->text(), text) <= 0) ++row;
    auto* entry = new QListWidgetItem(text);
    entry->setData(kItemRole, QVariant::fromValue<qlonglong>(ItemParam(item)));
    // The new row becomes current without a WM_ITEM_SELECT, so the main window is not asked about
    // it.
    changingSelection_ = true;
    list_->insertItem(row, entry);
    list_->setCurrentRow(row);
    changingSelection_ = false;
    current_ = row;
    UpdateButtons();
}

void CVChooser::SetSingleMode(bool single)
{
    single_ = single;
    UpdateButtons();
}

void CVChooser::EnablePreview(bool enable) { preview_->setEnabled(enable); }

CStyleItem* CVChooser::GetCurrentItem() const { return current_ == -1 ? nullptr : EntryItem(current_); }

void CVChooser::OnSelChange()
{
    const int selected = list_->currentRow();
    if (selected == -1) return;
    // current_ still names the old row here, so the message carries the old item first (null when
    // there was none) and the new one second.
    const LRESULT accepted =
        mainWindow_ ? mainWindow_(WM_ITEM_SELECT, static_cast<WPARAM>(ItemParam(EntryItem(current_))), ItemParam(EntryItem(selected))) : 0;
    if (accepted != 0) {
        current_ = selected;
    } else {
        // The view would not store its item: the highlight goes back.
        changingSelection_ = true;
        list_->setCurrentRow(current_);
        changingSelection_ = false;
    }
    UpdateButtons();
}

void CVChooser::OnDeleteItem()
{
    if (current_ == -1) return;
    CStyleItem* doomed = EntryItem(current_);
    enum class Next { Previous, First, None };
    // The neighbour is chosen before the row goes, so its number is counted in the old list. With
    // A, B, C and current_ 2, next is B at row 1, and current_ becomes 1. With current_ 0, next is
    // B at row 1, which moves up to row 0 after the removal. A lone row leaves null and -1.
    const Next mode = current_ > 0 ? Next::Previous : list_->count() >= 2 ? Next::First : Next::None;
    const int nextRow = mode == Next::Previous ? current_ - 1 : mode == Next::First ? 1 : -1;
    CStyleItem* next = nextRow >= 0 ? EntryItem(nextRow) : nullptr;
    if (ToFrame(WM_ITEM_DELETE, static_cast<WPARAM>(ItemParam(doomed)), ItemParam(next)) == 0) return;
    changingSelection_ = true;
    // takeItem gives up ownership of the row, so it is deleted here; the style item behind it is
    // the frame's business.
    delete list_->takeItem(current_);
    current_ = mode == Next::Previous ? current_ - 1 : mode == Next::First ? 0 : -1;
    list_->setCurrentRow(current_);
    changingSelection_ = false;
    UpdateButtons();
    // The highlight and current_ already agree, so the main window receives the neighbour as both
    // old and new item, and the removed item is not mentioned again.
    if (current_ != -1) OnSelChange();
}
