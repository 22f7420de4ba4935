/*
 * Turns a list of field descriptions into a form and reads the user's input back into the same
 * kind of list. AddFieldRows and ReadFieldRows are tied together only by position: editor i
 * belongs to field i, so both vectors must keep the same order. FieldDialog works on its own copy
 * of the fields, and RunFieldDialog hands the result to the caller only after OK.
 */
#include "FieldDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

std::vector<QWidget*> AddFieldRows(QFormLayout& form, QWidget* parent, const std::vector<DialogField>& fields)
{
    std::vector<QWidget*> editors;
    for (const DialogField& field : fields) {
        QWidget* editor = nullptr;
        switch (field.kind) {
        case DialogField::kNumber: {
            auto* spin = new QSpinBox(parent);
            const bool ranged = field.low != 0 || field.high != 0;
            // Two zero bounds open the whole int range, while 0 and 10 limit the box to 0..10.
            spin->setRange(ranged ? field.low : std::numeric_limits<int>::min(), ranged ? field.high : std::numeric_limits<int>::max());
            // The range has to come first: a new QSpinBox allows 0 to 99 and clamps, so 500 would
            // be stored as 99.
            spin->setValue(field.number);
            editor = spin;
            break;
        }
        case DialogField::kText: editor = new QLineEdit(QString::fromStdString(field.text), parent); break;
        case DialogField::kFlag: {
            auto* box = new QCheckBox(parent);
            box->setChecked(field.number != 0);
            editor = box;
            break;
        }
        case DialogField::kChoice: {
            auto* combo = new QComboBox(parent);
            for (const std::string& choice : field.choices) combo->addItem(QString::fromStdString(choice));
            // The index takes effect only once the items are in the list.
            combo->setCurrentIndex(field.number);
            editor = combo;
            break;
        }
        }
        editor->setAccessibleName(QString::fromStdString(field.label));
        form.addRow(QString::fromStdString(field.label), editor);
        editors.push_back(editor);
    }
    return editors;
}

void ReadFieldRows(const std::vector<QWidget*>& editors, std::vector<DialogField>& fields)
{
    for (std::size_t i = 0; i < fields.size() && i < editors.size(); ++i) {
        QWidget* editor = editors[i];
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) fields[i].number = spin->value();
        if (auto* line = qobject_cast<QLineEdit*>(editor)) fields[i].text = line->text().toStdString();
        if (auto* box = qobject_cast<QCheckBox*>(editor)) fields[i].number = box->isChecked() ? 1 : 0;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) fields[i].number = combo->currentIndex();
    }
}

FieldDialog::FieldDialog(QWidget* parent, const std::string& title, const std::vector<DialogField>& fields)
    : QDialog(parent), fields_(fields)
{
    setWindowTitle(QString::fromStdString(title));
    auto* form = new QFormLayout(this);
    editors_ = AddFieldRows(*form, this, fields_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

std::vector<DialogField> FieldDialog::Values() const
{
    // Starting from the stored fields keeps labels, ranges and choices, since ReadFieldRows
    // overwrites only number or text.
    std::vector<DialogField> out = fields_;
    ReadFieldRows(editors_, out);
    return out;
}

int RunFieldDialog(QWidget* parent, const std::string& title, std::vector<DialogField>& fields)
{
    FieldDialog dialog(parent, title, fields);
    // Cancel, Esc and closing the window all end here, with the caller's fields unchanged.
    if (dialog.exec() != QDialog::Accepted) return 2;
    fields = dialog.Values();
    return 1;
}
