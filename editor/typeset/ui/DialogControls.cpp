/*
 * Formats a label's text and wires OK and Cancel for the typesetting dialogs; a control the dialog
 * lacks is skipped.
 */
#include "DialogControls.h"

#include <QLabel>
#include <QPushButton>

namespace typesetui {

void FormatLabel(QWidget* parent, unsigned id, std::size_t maxLength, const std::string& argument)
{
    auto* label = Control<QLabel>(parent, id);
    if (!label) return;
    // Cut before the search, so a %s beyond maxLength bytes isn't replaced. Only the first %s is;
    // a text without one stays as cut.
    const std::string format = label->text().toStdString().substr(0, maxLength);
    const std::size_t at = format.find("%s");
    label->setText(QString::fromStdString(at == std::string::npos ? format : format.substr(0, at) + argument + format.substr(at + 2)));
}

void ConnectOkCancel(QDialog* dialog)
{
    if (auto* ok = Control<QPushButton>(dialog, 1)) QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    if (auto* cancel = Control<QPushButton>(dialog, 2))
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
}

}  // namespace typesetui
