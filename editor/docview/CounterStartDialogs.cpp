/*
 * Two modal dialogs edit counter start values kept in a document's property slots. The start
 * dialog parses slot 7 into a counter list and shows the first two values in spin edits, while the
 * list dialog works on a completed copy of that list and shows the entries from the third on.
 * Accepting the list dialog changes only the start dialog's list in memory. The document is
 * written when the start dialog is accepted: the preamble and the counter slot are rewritten
 * together from the list and the two spin values, and each is stored only if it is absent or
 * differs.
 */
#include "CounterStartDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>

#include "AppResources.h"
#include "ComputeSettings.h"
#include "DocumentProperties.h"
#include "SpinEdit.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

constexpr int kSlotCounters = 7, kSlotPreamble = 5;
// The upper limit of 1000 needs all four digits allowed here, so raising it to five digits means
// raising both.
constexpr int kHighest = 1000, kDigits = 4;

// Null also when the control exists but is not a T, so callers test the result.
template <typename T> T* Item(QWidget* parent, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(parent, id)); }

void LoadTemplate(QDialog& dialog, unsigned id)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), id, layout)) {
        dialog.setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        dialog.resize(afx::BuildDialogControls(layout, &dialog));
    }
    // Ids 1 and 2 accept and reject. QDialog::accept is virtual, so a click runs the derived
    // dialog's override and its saving code.
    if (auto* ok = Item<QPushButton>(&dialog, 1)) QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(&dialog, 2)) QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

// The entries are name, tab, value: the value stands at the list's one tab
// stop (a name that reaches it pushes the value on past its end).
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(QObject* parent, int stop) : QStyledItemDelegate(parent), stop_(stop) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = item.text;
        // With the text emptied, the style draws only the background, selection and focus; the
        // name and value are painted separately below.
        item.text.clear();
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        const int tab = static_cast<int>(text.indexOf(QLatin1Char('\t')));
        const QString name = tab < 0 ? text : text.left(tab);
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, name);
        if (tab >= 0) {
            // The name's width includes one space as the smallest gap. With a stop of 105 pixels,
            // a name measuring 80 leaves the value at 105, while one measuring 120 moves it to
            // 120.
            const int nameEnd = area.left() + item.fontMetrics.horizontalAdvance(name + QLatin1Char(' '));
            const int x = std::max(area.left() + stop_, nameEnd);
            painter->drawText(QRect(x, area.top(), std::max(0, area.right() - x), area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              text.mid(tab + 1));
        }
        painter->restore();
    }

private:
    // Pixels from the left edge of the item's text area.
    int stop_;
};

constexpr int kTabStop = 60;  // dialog units

// A missing slot and an empty one both give an empty string; present tells them apart, and accept
// relies on that to create a missing slot.
std::string SlotText(const DocumentProperties& properties, int slot, bool& present)
{
    TextString text;
    present = properties.GetSlotString(slot, text);
    std::string out = present ? std::string(text.c_str(), static_cast<std::size_t>(text.GetLength())) : std::string();
    // The slot keeps its terminating zero with the text.
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

}  // namespace

// ---- The list of the other counters -------------------------------------------------------------

CCounterListDlg::CCounterListDlg(QWidget* parent, counterstart::CounterList& list, const std::string& preamble,
                                 const counterstart::Texts& texts)
    : QDialog(parent), caller_(list), working_(counterstart::CompleteList(list, preamble, texts))
{
    LoadTemplate(*this, dialogid::kCounterListDlg);
    list_ = Item<QListWidget>(this, 6064);
    // The code below uses list_ without testing it, so a list must exist even if the template
    // supplies none. value_ may stay null and is tested instead.
    if (!list_) list_ = new QListWidget(this);
    // Dialog units across are a quarter of the font's average character.
    list_->setItemDelegate(new TabStopDelegate(list_, (kTabStop * QFontMetrics(font()).averageCharWidth() + 2) / 4));
    // The first two counters belong to the start dialog.
    for (std::size_t i = 2; i < working_.size(); ++i) list_->addItem(Entry(working_[i]));
    // List rows are offset by two from the counters: row 0 is working_[2].
    const int first = working_.size() > 2 ? std::min<int>(working_[2].value, kHighest) : 0;
    value_ = compsettings::AttachSpin(this, 6038, 6211, 0, kHighest, first, kDigits);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int) { ShowSelected(); });
    if (value_) connect(value_, &QLineEdit::textChanged, this, [this](const QString&) { TakeTypedValue(); });
    if (list_->count() > 0) list_->setCurrentRow(0);
    list_->setFocus();
}

QString CCounterListDlg::Entry(const counterstart::Counter& counter)
{
    return QString::fromStdString(counter.name) + QLatin1Char('\t') + QString::number(counter.value);
}

void CCounterListDlg::ShowSelected()
{
    const int row = list_->currentRow();
    if (!value_ || row < 0 || static_cast<std::size_t>(row) + 2 >= working_.size()) return;
    // Setting the spin edit fires textChanged. Without this flag, a counter of 5000, shown as
    // 1000, would be overwritten with 1000 merely by being selected.
    filling_ = true;
    value_->SetValue(std::min<int>(working_[static_cast<std::size_t>(row) + 2].value, kHighest), true);
    filling_ = false;
}

void CCounterListDlg::TakeTypedValue()
{
    const int row = list_->currentRow();
    if (filling_ || !value_ || row < 0 || static_cast<std::size_t>(row) + 2 >= working_.size()) return;
    int value = 0;
    // The text as it stands, typed or set.
    value_->ParseText();
    // While the text gives no value, the counter keeps its last one.
    if (!value_->GetValue(&value)) return;
    counterstart::Counter& counter = working_[static_cast<std::size_t>(row) + 2];
    if (value == counter.value) return;
    counter.value = static_cast<std::uint16_t>(value);
    // Rewritten in its place, still the selected entry.
    if (QListWidgetItem* item = list_->item(row)) item->setText(Entry(counter));
}

void CCounterListDlg::accept()
{
    // The caller's list is replaced only here, so cancelling leaves it as it was. The reference
    // must outlive the dialog.
    caller_ = working_;
    QDialog::accept();
}

// ---- The start dialog ---------------------------------------------------------------------------

CCounterStartDlg::CCounterStartDlg(QWidget* parent, DocumentProperties& properties)
    : QDialog(parent), properties_(properties), texts_(counterstart::Texts::FromResources())
{
    LoadTemplate(*this, dialogid::kCounterStartDlg);
    // The labels are hidden, but accept still passes their ids to ReportInvalidValue.
    for (unsigned id : {kFirstLabel, kSecondLabel})
        if (auto* hidden = Item<QLabel>(this, id)) hidden->hide();
    bool present = false;
    const std::string slot = SlotText(properties_, kSlotCounters, present);
    list_ = counterstart::ParseList(present ? slot : counterstart::kMissingList, texts_);
    // A list of one counter: the second starts at 1.
    const int second = list_.size() > 1 ? list_[1].value : 1;
    // Without a stored slot the first counter starts at 1, whatever the parsed default list holds.
    // A stored list with the single value 5 shows 5 and 1.
    const int first = present && !list_.empty() ? list_[0].value : 1;
    second_ = compsettings::AttachSpin(this, kSecond, 6212, 0, kHighest, second, kDigits);
    first_ = compsettings::AttachSpin(this, kFirst, 6211, 0, kHighest, first, kDigits);
    if (auto* more = Item<QPushButton>(this, kMore)) connect(more, &QPushButton::clicked, this, [this] { EditOtherCounters(); });
    if (first_) first_->setFocus();
}

void CCounterStartDlg::EditOtherCounters()
{
    bool present = false;
    const std::string preamble = SlotText(properties_, kSlotPreamble, present);
    // The list dialog edits this copy, which replaces list_ only on OK; the document's slots wait
    // for this dialog's own accept.
    counterstart::CounterList edited = list_;
    CCounterListDlg dialog(this, edited, preamble, texts_);
    if (RunViewModal(dialog) == QDialog::Accepted) list_ = edited;
}

void CCounterStartDlg::accept()
{
    int first = 0, second = 0;
    // The texts as they stand, typed or set.
    if (first_) first_->ParseText();
    if (second_) second_->ParseText();
    // Both values are checked before anything is written, so an invalid one keeps the dialog open
    // and the document unchanged.
    if (first_ && !first_->GetValue(&first)) {
        first_->ReportInvalidValue(this, kFirstLabel);
        return;
    }
    if (second_ && !second_->GetValue(&second)) {
        second_->ReportInvalidValue(this, kSecondLabel);
        return;
    }
    // The two counters the dialog shows are always there.
    while (list_.size() < 2) list_.push_back({list_.empty() ? texts_.firstBare : texts_.laterBare, 1});
    bool present = false;
    const std::string preamble = SlotText(properties_, kSlotPreamble, present);
    const counterstart::Rewritten out = counterstart::Rewrite(preamble, list_, first, second, texts_);
    // Comparing first keeps changed_ false when OK alters nothing. An absent slot is written even
    // if its new text is empty.
    if (!present || out.preamble != preamble) {
        properties_.SetSlot(kSlotPreamble, out.preamble.c_str(), static_cast<int>(out.preamble.size()), DocumentProperties::kKindText,
                            true);
        changed_ = true;
    }
    bool had = false;
    const std::string before = SlotText(properties_, kSlotCounters, had);
    if (!had || before != out.slot) {
        properties_.SetSlot(kSlotCounters, out.slot.c_str(), static_cast<int>(out.slot.size()), DocumentProperties::kKindText, true);
        changed_ = true;
    }
    QDialog::accept();
}
