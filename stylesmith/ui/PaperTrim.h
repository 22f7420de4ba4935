// The paper size and trim size of a whole style: edited in the style's
// global parameters, and the new trim size handed to every page setup.
#pragma once

#include <string>

#include <QDialog>

#include "PropertySheet.h"
#include "ValueEdits.h"

class CGlobalParams;
class QCheckBox;
class QComboBox;
class QLabel;

class CPaperTrim : public QDialog {
public:
    explicit CPaperTrim(QWidget* parent = nullptr);
    // Loads the fields from m_pGlobals (run by DoModal).
    void OnInitDialog();
    int DoModal();
    void OnPaperChanged(int index);
    // Stores the fields; false (the dialog stays open) when a field's
    // text is not a dimension.
    bool OnOK();

    CGlobalParams* m_pGlobals = nullptr;
    QComboBox* m_comboPaper = nullptr;
    QCheckBox* cropMarks = nullptr;
    int m_nPaper = -1;
    std::string m_strPaperSize;
    DimEdit paperWidth, paperHeight, trimWidth, trimHeight, horizontalShift, verticalShift;
    QLabel* paperWidthLabel = nullptr;
    QLabel* paperHeightLabel = nullptr;

private:
    void EnablePaperFields(bool on);
};
