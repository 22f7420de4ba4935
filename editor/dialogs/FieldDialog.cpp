#include "FieldDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

FieldDialog::FieldDialog(QWidget* parent, const std::string& title, const std::vector<DialogField>& fields)
    : QDialog(parent), fields_(fields) {
    setWindowTitle(QString::fromStdString(title));
    auto* form = new QFormLayout(this);
    for (const DialogField& field : fields_) {
        QWidget* editor = nullptr;
        switch (field.kind) {
            case DialogField::kNumber: {
                auto* spin = new QSpinBox(this);
                const bool ranged = field.low != 0 || field.high != 0;
                spin->setRange(ranged ? field.low : std::numeric_limits<int>::min(),
                               ranged ? field.high : std::numeric_limits<int>::max());
                spin->setValue(field.number);
                editor = spin;
                break;
            }
            case DialogField::kText: editor = new QLineEdit(QString::fromStdString(field.text), this); break;
            case DialogField::kFlag: {
                auto* box = new QCheckBox(this);
                box->setChecked(field.number != 0);
                editor = box;
                break;
            }
            case DialogField::kChoice: {
                auto* combo = new QComboBox(this);
                for (const std::string& choice : field.choices) combo->addItem(QString::fromStdString(choice));
                combo->setCurrentIndex(field.number);
                editor = combo;
                break;
            }
        }
        form->addRow(QString::fromStdString(field.label), editor);
        editors_.push_back(editor);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

std::vector<DialogField> FieldDialog::Values() const {
    std::vector<DialogField> out = fields_;
    for (std::size_t i = 0; i < out.size(); ++i) {
        QWidget* editor = editors_[i];
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) out[i].number = spin->value();
        if (auto* line = qobject_cast<QLineEdit*>(editor)) out[i].text = line->text().toStdString();
        if (auto* box = qobject_cast<QCheckBox*>(editor)) out[i].number = box->isChecked() ? 1 : 0;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) out[i].number = combo->currentIndex();
    }
    return out;
}

int RunFieldDialog(QWidget* parent, const std::string& title, std::vector<DialogField>& fields) {
    FieldDialog dialog(parent, title, fields);
    if (dialog.exec() != QDialog::Accepted) return 2;
    fields = dialog.Values();
    return 1;
}
