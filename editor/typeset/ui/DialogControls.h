// Small helpers the typesetting windows share over the dialog-template
// layer: a control by id and type, a label used as a format, OK and Cancel.
#pragma once

#include <QDialog>

#include <string>

#include "platform/afx/Afx.h"

namespace typesetui {

// The child control with that id when it has that type, else null.
template <class T> T* Control(const QWidget* parent, unsigned id)
{
    return qobject_cast<T*>(afx::GetDlgItem(const_cast<QWidget*>(parent), id));
}

// The label's text, cut to maxLength, with its "%s" replaced by argument.
void FormatLabel(QWidget* parent, unsigned id, std::size_t maxLength, const std::string& argument);

// Buttons 1 and 2 accept and reject the dialog.
void ConnectOkCancel(QDialog* dialog);

}  // namespace typesetui
