// Answers the dialogs of mathematical objects (label, radical, large
// operator, matrix, plain fraction) through their controls as a person
// would: a click on a palette cell or a radio, a number typed over a field,
// then OK. The values run in the order of each dialog's answer: operator
// (symbol, limits, size), matrix (rows, columns, column alignment, vertical
// position, fence; a table without the fence), rows or columns (how many,
// before which), label (place), radical (form), fraction (bar, size), a
// reference (its kind; the name is typed by the caller).
#pragma once

#include <QDialog>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BitmapGrid.h"
#include "ObjectDialogs.h"
#include "SpinEdit.h"
#include "DialogIds.h"

namespace app_test {

struct ObjectDialogAnswer {
    unsigned templateId = 0;
    std::vector<int> offered;  // the values the dialog opened with
    std::string title;
};

// Null when the dialog is not an object dialog. With answer, the values are
// chosen and OK pressed (result: the dialog's result); without, Cancel.
inline std::optional<ObjectDialogAnswer> AnswerObjectDialog(QDialog& dialog, const std::vector<int>* answer, int& result)
{
    auto* object = dynamic_cast<CObjectDlg*>(&dialog);
    if (!object) return std::nullopt;
    ObjectDialogAnswer seen;
    seen.title = dialog.windowTitle().toStdString();
    std::vector<std::function<void(int)>> set;
    const auto radios = [&](unsigned first, int value) {
        seen.offered.push_back(value);
        set.push_back([object, first](int i) { object->Radio(first + static_cast<unsigned>(i))->click(); });
    };
    const auto grid = [&](CBitmapGrid& palette, int value) {
        seen.offered.push_back(value);
        set.push_back([&palette](int cell) { QTest::mouseClick(&palette, Qt::LeftButton, {}, palette.CellRect(cell).center()); });
    };
    const auto field = [&](CSpinEdit& edit, int value) {
        seen.offered.push_back(value);
        set.push_back([&edit](int number) {
            edit.setFocus();
            edit.selectAll();
            QTest::keyClick(&edit, Qt::Key_Delete);
            QTest::keyClicks(&edit, QString::number(number));
        });
    };
    if (auto* d = dynamic_cast<COperatorDlg*>(object)) {
        seen.templateId = dialogid::kOperatorDlg;
        grid(d->Grid(), d->Symbol());
        radios(COperatorDlg::kFirstLimits, d->Limits());
        radios(COperatorDlg::kFirstSize, d->Size());
    } else if (auto* m = dynamic_cast<CInsertMatrixDlg*>(object)) {
        seen.templateId = dialogid::kInsertMatrixDlg;
        field(m->RowsEdit(), m->Rows());
        field(m->ColumnsEdit(), m->Columns());
        radios(CInsertMatrixDlg::kFirstColumnAlign, m->ColumnAlign());
        radios(CInsertMatrixDlg::kFirstVertical, m->Vertical());
        if (!m->IsTable()) radios(CInsertMatrixDlg::kFirstFence, m->Fence());
    } else if (auto* g = dynamic_cast<CInsertRowsColsDlg*>(object)) {
        seen.templateId = dialogid::kInsertRowsColsDlg;
        field(g->CountEdit(), g->Count());
        field(g->PositionEdit(), g->Position());
    } else if (auto* l = dynamic_cast<CLabelDlg*>(object)) {
        seen.templateId = dialogid::kLabelDlg;
        radios(CLabelDlg::kFirstPosition, l->Position());
    } else if (auto* r = dynamic_cast<CRadicalDlg*>(object)) {
        seen.templateId = dialogid::kRadicalDlg;
        grid(r->Grid(), r->Form());
    } else if (auto* k = dynamic_cast<CTexButtonRefDlg*>(object)) {
        seen.templateId = k->TemplateId();
        radios(CTexButtonRefDlg::kFirstKind, k->Position());
    } else if (auto* f = dynamic_cast<CFractionDlg*>(object)) {
        seen.templateId = dialogid::kFractionDlg;
        radios(CFractionDlg::kFirstBar, f->Bar());
        radios(CFractionDlg::kFirstSize, f->Size());
    }
    if (!answer) {
        dialog.reject();
    } else {
        for (std::size_t i = 0; i < answer->size() && i < set.size(); ++i) set[i]((*answer)[i]);
        dialog.accept();
    }
    result = dialog.result();
    return seen;
}

}  // namespace app_test
