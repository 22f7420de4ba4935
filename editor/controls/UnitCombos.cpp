/*
 * Fills and reads the two combos and handles the edit's Tab key. The percentage combo works in two
 * stages: typing sets edited_, and opening the list or losing the focus passes the text to
 * SetValue, which makes it the current item. GetValue reads the visible text directly, so it also
 * works before that has happened.
 */
#include "UnitCombos.h"

#include "MeasureValue.h"
#include "TextConvert.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>

// ---- CLabelCombo ----------------------------------------------------------------

void CLabelCombo::Fill()
{
    clear();
    for (int unit = 1; unit <= 4; ++unit) addItem(QString::fromStdString(UnitLongName(unit)), unit);
}

void CLabelCombo::FillAndSelectIndex(int index)
{
    Fill();
    // An index outside the filled list becomes -1, which leaves the combo without a selection.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void CLabelCombo::FillAndSelectUnit(int unit)
{
    Fill();
    SelectUnit(unit);
}

void CLabelCombo::SelectUnit(int unit) { setCurrentIndex(unit >= 1 && unit <= 4 ? unit - 1 : -1); }

int CLabelCombo::GetUnit() const
{
    const int index = currentIndex();
    return index >= 0 && index <= 3 ? index + 1 : 0;
}

// ---- CPercentCombo ----------------------------------------------------------------

CPercentCombo::CPercentCombo(QWidget* parent, int defaultValue, int minimum, int maximum, unsigned listId)
    : QComboBox(parent), default_(defaultValue == 0 ? 100 : defaultValue), minimum_(minimum), maximum_(maximum),
      listId_(listId == 0 ? kDefaultList : listId)
{
    // This must come first: a QComboBox has no line edit to connect to until it is editable.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt emits textEdited for the user's typing but not for text set by code, so SetValue doesn't
    // mark the combo as edited.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { edited_ = true; });
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { edited_ = false; });
}

std::string CPercentCombo::ItemText(int value) const
{
    char text[32];
    std::snprintf(text, sizeof text, format_.c_str(), value);
    return text;
}

void CPercentCombo::Init(int value)
{
    Fill();
    SetValue(value);
}

void CPercentCombo::Fill()
{
    clear();
    const std::string list = GetResText(listId_).str();
    std::size_t start = 0;
    // An empty field is skipped, so "50||100" adds two items. At the last field bar is the list's
    // size, and start then passes it and ends the loop.
    while (start <= list.size()) {
        std::size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        const std::string field = list.substr(start, bar - start);
        if (!field.empty()) addItem(QString::fromStdString(ItemText(std::atoi(field.c_str()))), 0);
        start = bar + 1;
    }
}

void CPercentCombo::SetValue(int value)
{
    const QString text = QString::fromStdString(ItemText(value));
    int index = currentIndex();
    if (index < 0 || itemText(index) != text) {
        // Drops the earlier typed value before looking for the new one. With 120 typed and then
        // 130, "120%" goes and "130%" is appended with data 1. Counting down keeps the remaining
        // indexes valid during removal.
        for (int i = count() - 1; i >= 0; --i)
            if (itemData(i).toInt() == 1) removeItem(i);
        index = findText(text);
        if (index < 0) {
            addItem(text, 1);
            index = count() - 1;
        }
    }
    setCurrentIndex(index);
    setEditText(text);
}

int CPercentCombo::GetValue() const
{
    const std::string text = currentText().left(255).trimmed().toStdString();
    // atoi stops at the percent sign. With the default limits, "75%" gives 75, "30%" gives 50,
    // "900" gives 400 and "abc" gives default_.
    const int value = std::atoi(text.c_str());
    if (value == 0) return default_;
    if (value < minimum_) return minimum_;
    if (value > maximum_) return maximum_;
    return value;
}

void CPercentCombo::TakeTypedText()
{
    if (!edited_) return;
    edited_ = false;
    SetValue(std::atoi(currentText().trimmed().toStdString().c_str()));
}

void CPercentCombo::focusOutEvent(QFocusEvent* event)
{
    TakeTypedText();
    QComboBox::focusOutEvent(event);
}

void CPercentCombo::showPopup()
{
    TakeTypedText();
    QComboBox::showPopup();
}

// ---- CTabEdit ----------------------------------------------------------------------

CTabEdit::CTabEdit(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

void CTabEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier)) {
        insertPlainText("\t");
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
