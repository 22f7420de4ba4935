/*
 * Keeps an editable list of percentages whose text and selected item can differ. Choosing an item
 * goes through the selection and GetZoom, pressing Enter goes through the text and TakeTypedZoom,
 * and both end in the setZoom callback. SetZoomText changes the text alone, so the selection can
 * lag behind it until Fill, run at construction and on each focus, rebuilds the list and matches
 * the two again.
 */
#include "ZoomCombo.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppAlerts.h"
#include "TextConvert.h"
#include "AlertIds.h"

namespace {

QString ItemText(int percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%3d%%", percent);
    return QString::fromLatin1(text);
}

// The number a text starts with after blanks ("75%", " 75 %"); 0 when
// there is none.
int PercentOf(const QString& text) { return std::atoi(text.trimmed().left(32).toStdString().c_str()); }

}  // namespace

CZoomCombo::CZoomCombo(QWidget* parent, std::function<int()> currentZoom, std::function<void(int)> setZoom)
    : QComboBox(parent), currentZoom_(std::move(currentZoom)), setZoom_(std::move(setZoom))
{
    setEditable(true);
    // Without this, Enter would add the typed text to the list, refused values included.
    setInsertPolicy(QComboBox::NoInsert);
    // What is typed is what counts: "20" must not become the preset "200%".
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { TakeTypedZoom(); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        const int percent = GetZoom();
        if (percent != 0 && setZoom_) setZoom_(percent);
    });
    Fill();
}

void CZoomCombo::Fill()
{
    // Read before clear(), which also empties the edit text. "75%" becomes " 75%" so that
    // findText, an exact comparison, meets the padded preset.
    QString shown = currentText();
    // Typed short values line up with the list's form.
    if (shown.size() > 1 && PercentOf(shown) < 100 && !shown.startsWith(' ')) shown.prepend(' ');
    const QSignalBlocker block(this);
    setUpdatesEnabled(false);
    clear();
    const std::string list = GetResText(kPresets).str();
    std::size_t start = 0;
    // The last piece has no bar after it: start then becomes size + 1 and ends the loop. Empty
    // pieces read as 0 and fail the range test.
    while (start <= list.size()) {
        std::size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        const int value = std::atoi(list.substr(start, bar - start).c_str());
        if (value >= kMinimum && value <= kMaximum) addItem(ItemText(value));
        start = bar + 1;
    }
    int index = findText(shown);
    if (index < 0 && !shown.isEmpty()) {
        addItem(shown);
        index = count() - 1;
    }
    // With an empty text index is -1, which undoes any selection made while items were added, so
    // GetZoom gives 0.
    setCurrentIndex(index);
    setEditText(shown);
    setUpdatesEnabled(true);
}

int CZoomCombo::GetZoom() const { return currentIndex() < 0 ? 0 : PercentOf(itemText(currentIndex())); }

void CZoomCombo::SetZoomText(int percent)
{
    const QSignalBlocker block(this);
    setEditText(QString::number(percent) + '%');
}

void CZoomCombo::focusInEvent(QFocusEvent* event)
{
    Fill();
    QComboBox::focusInEvent(event);
}

void CZoomCombo::TakeTypedZoom()
{
    const int percent = PercentOf(currentText());
    // Text without a number reads as 0 and is refused here like 20; 50 and 400 themselves pass.
    if (percent < kMinimum || percent > kMaximum) {
        const int shown = currentZoom_ ? currentZoom_() : 0;
        if (shown > 0) SetZoomText(shown);
        else setEditText(QString());
        ShowAlert(AlertInfo, alertid::kOutOfRange, kMinimum, kMaximum);
        return;
    }
    if (setZoom_) setZoom_(percent);
}
