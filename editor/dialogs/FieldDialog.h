// A dialog of labelled fields (whole numbers, texts, on/off flags and
// choices from a list) that the editing view fills before it runs and reads
// back after OK. The view's object, insert and tool dialogs are all forms
// of this kind: what differs is their fields, not their behaviour.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QWidget;

struct DialogField {
    enum Kind { kNumber, kText, kFlag, kChoice };
    Kind kind = kNumber;
    std::string label;
    int number = 0;  // kNumber: the value; kFlag: 0 or 1; kChoice: the index
    int low = 0, high = 0;  // kNumber's range (both 0: any)
    std::string text;  // kText
    std::vector<std::string> choices;  // kChoice
};

class QFormLayout;

// The rows of a form: one editor per field, added to form with parent as
// their owner (in the fields' order); read back into the fields.
std::vector<QWidget*> AddFieldRows(QFormLayout& form, QWidget* parent, const std::vector<DialogField>& fields);
void ReadFieldRows(const std::vector<QWidget*>& editors, std::vector<DialogField>& fields);

class FieldDialog : public QDialog {
public:
    FieldDialog(QWidget* parent, const std::string& title, const std::vector<DialogField>& fields);
    // The fields as the user left them.
    std::vector<DialogField> Values() const;

private:
    std::vector<DialogField> fields_;
    std::vector<QWidget*> editors_;
};

// Runs the dialog modally; on OK (result 1) fields takes the values.
int RunFieldDialog(QWidget* parent, const std::string& title, std::vector<DialogField>& fields);
