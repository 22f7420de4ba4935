// An item view that shows every parameter of its item as the style file
// writes it, one labelled field per parameter, and stores changed fields
// back through the parameter's own reading, with its checks: a value that
// does not read is refused and the item keeps all its values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ItemFormView.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class CParameter;
class CDivision;
class QHBoxLayout;

class CItemParamsView : public CWYRFormView {
public:
    // kind: the item kind the view shows (for its caption); fixedName: the
    // item a view of one fixed item looks up in the current style itself.
    CItemParamsView(int kind, std::string fixedName = std::string(), QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;

    // The item the fields show and store into.
    CStyleItem* ShownItem() const { return shown_; }
    QLineEdit* Field(const std::string& parameter) const;

    // A parameter's value as its line in the style file holds it.
    static std::string ValueText(CParameter& parameter);

private:
    struct Row {
        CParameter* parameter;
        QLineEdit* edit;
        std::string loaded;
    };
    void Fill(CStyleItem* item);
    // The dialogs that edit parts of the shown item as a whole: a
    // division's head paragraph and its counter overrides, a counter's
    // cross-references.
    void AddDialogButtons(CStyleItem* item);
    void AddDialogButton(const char* text, std::function<bool()> run);
    bool OnHeadParagraph(CDivision& division);

    int kind_;
    std::string fixedName_;
    CStyleItem* shown_ = nullptr;
    QLabel* caption_ = nullptr;
    QFormLayout* form_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    std::vector<Row> rows_;
};
