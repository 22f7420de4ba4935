// What the item form views share: the text forms of component lists, the
// refusal of an item of another kind, captioned rows, dimension and glue
// parameters in their edits, and the font and paragraph buttons that edit
// a private copy only when pressed.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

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
// the list edit shows them as plain line breaks.
inline QString ListLines(const std::string& text) { return Local(text).replace("\r\n", "\n"); }
inline std::string ListText(const QString& lines)
{
    QString text = lines;
    return Local(text.replace("\r\n", "\n").replace("\n", "\r\n"));
}

// The item a view of one kind was handed: an item of another kind is an
// internal fault of the caller, reported once and treated as no item.
template <class Item> Item* ItemOfKind(CStyleItem* item)
{
    if (!item) return nullptr;
    auto* typed = dynamic_cast<Item*>(item);
    if (!typed) ReportWarning("Internal Style Editor Error.");
    return typed;
}

// One captioned row of a form: the caption's mnemonic names the control.
inline void AddRow(QGridLayout& grid, int row, const char* caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    grid.addWidget(label, row, 0);
    grid.addWidget(control, row, 1);
}

// A dimension parameter into its edit, and back.
inline void ShowDimension(DimEdit& edit, CDimensionParam& param)
{
    std::string text;
    param.GetText(text);
    edit.SetValueText(text);
    edit.ShowValue();
}

inline void StoreDimension(DimEdit& edit, CDimensionParam& param)
{
    edit.TakeWindowText();
    param.SetText(edit.GetValueText());
}

// A font or paragraph button shows what its reference names without
// copying it; pressed, its dialog edits a private copy, and a copy left as
// it was goes again, so the item keeps sharing what it named.
template <class Control, class Shown> inline void ShowShared(Control& control, CRefParam& param)
{
    if (auto* shown = dynamic_cast<Shown*>(param.Item())) {
        std::string text;
        shown->Describe(text);
        control.setText(QString::fromLatin1(text.c_str()));
    }
}

template <class Control, class Param> inline void EditShared(Control& control, Param& param)
{
    const ItemCell shared = param.GetRef();
    control.SetParam(&param);
    control.OnPress();
    if (shared && *shared && param.GetRef() != shared && param.Item() && SameParameters(*param.Item(), **shared)) param.SetRef(shared);
    else MarkStyleModified();
}

// Takes over a button's press from the control's own handler.
inline void OnPress(QPushButton& button, QWidget* owner, std::function<void()> press)
{
    QObject::disconnect(&button, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(&button, &QPushButton::clicked, owner, std::move(press));
}

// A component list from its edit: an unchanged text keeps the list as the
// style file wrote it; one that does not read raises its message.
inline void StoreList(CCompListParam& param, const std::string& text)
{
    std::string before;
    param.GetText(before);
    if (text == before) return;
    param.SetText(text);
    MarkStyleModified();
}

// A glue parameter into its edit, and back.
inline void ShowGlue(GlueEdit& edit, CGlueParam& param)
{
    std::string text;
    param.GetText(text);
    edit.SetValueText(text);
    edit.ShowValue();
}

inline void StoreGlue(GlueEdit& edit, CGlueParam& param)
{
    edit.TakeWindowText();
    param.SetText(edit.GetValueText());
}

// A number parameter into a ranged edit, and back.
template <class Edit> void ShowNumber(Edit& edit, CNumericParam& param)
{
    std::string text;
    param.GetText(text);
    edit.SetValueText(text);
    edit.ShowValue();
}

template <class Edit> void StoreNumber(Edit& edit, CNumericParam& param)
{
    edit.TakeWindowText();
    param.SetText(edit.GetValueText());
}

}  // namespace formview
