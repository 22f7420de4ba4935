// What the item views share: texts between the style's 8-bit form and the
// controls, the item of a view's own kind, captioned rows, typed edits to
// and from their parameters, and buttons that stand for a shared font,
// paragraph or page item.
#pragma once

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QString>

#include <functional>
#include <string>

#include "ItemControls.h"
#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleParams.h"
#include "ValueEdits.h"

namespace formview {

inline QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
inline std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// A component list keeps its line breaks as carriage return and line feed;
// a multi-line edit shows them as plain line breaks.
QString ListLines(const std::string& text);
std::string ListText(const QString& lines);

// The item a view of one kind was handed: an item of another kind is an
// internal fault of the caller, reported once and treated as no item.
template <class Item>
Item* ItemOfKind(CStyleItem* item)
{
    if (!item) return nullptr;
    auto* typed = dynamic_cast<Item*>(item);
    if (!typed) ReportWarning("Internal Style Editor Error.");
    return typed;
}

// One captioned row of a form: the caption's mnemonic names the control.
void AddRow(QGridLayout& grid, int row, const char* caption, QWidget* control);

// A typed parameter into its edit, and back: the edit takes what was typed
// when it is a value of its kind and keeps its last value otherwise.
template <class Param>
void ShowValue(StylesmithEdit& edit, const Param& param)
{
    std::string text;
    param.GetText(text);
    edit.SetValueText(text);
    edit.ShowValue();
}
template <class Param>
void StoreValue(StylesmithEdit& edit, Param& param)
{
    edit.TakeWindowText();
    param.SetText(edit.GetValueText());
}

// A flag parameter from its check box; the setter marks the style
// modified only when the value changes.
inline void StoreFlag(CBoolParam& param, const QCheckBox& box) { param.SetValue(box.isChecked() ? 1 : 0); }

// A font or paragraph button shows what its reference names without
// copying it; pressed, its dialog edits a private copy, and a copy left as
// it was goes again, so the item keeps sharing what it named.
void ShowFont(QPushButton& control, CRefParam& param);
void ShowParagraph(QPushButton& control, CRefParam& param);
void EditFont(CFontControl& control, CFontParam& param);
void EditParagraph(CParControl& control, CParagraphParam& param);

// Takes over a button's press from the control's own handler.
void OnPress(QPushButton& button, QWidget* owner, std::function<void()> press);

// A component list from its edit: an unchanged text keeps the list as the
// style file wrote it; one that does not read raises its message.
void StoreList(CCompListParam& param, const std::string& text);

// Reads a component list text without storing it: a save checks its lists
// first, so that a text that does not read leaves the item as it was.
void CheckList(const std::string& text);

}  // namespace formview
