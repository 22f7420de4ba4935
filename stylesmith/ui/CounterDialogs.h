// The dialogs the item views open on counters: the overrides of one use of
// a counter (reset, appearance, label and cross-reference components) and
// the look of cross-references to a counter.
#pragma once

#include <string>

#include <QDialog>

#include "ItemControls.h"

class CBoolParam;
class CCompListParam;
class CCounter;
class CWordParam;
class QCheckBox;
class QLabel;

class CCountOverride : public QDialog {
public:
    CCountOverride(const std::string& title, const std::string& counterName, const std::string& note, CBoolParam* reset,
                   CWordParam* appearance, CCompListParam* label, CCompListParam* xref, QWidget* parent = nullptr);
    // Loads the controls and runs the dialog: 1 for OK.
    int DoModal();
    void OnInitDialog();

    CounterAppCombo appearanceCombo;
    CCompEdit labelComponents;
    CCompEdit xrefComponents;
    QCheckBox* resetCounter = nullptr;
    QLabel* counterName = nullptr;
    QLabel* note = nullptr;

private:
    // Stores the four parameters; false (the dialog stays open) when a
    // component text does not read.
    bool OnOK();

    std::string title_;
    CBoolParam* reset_;
    CWordParam* appearance_;
    CCompListParam* label_;
    CCompListParam* xref_;
};

class CXRefdlg : public QDialog {
public:
    explicit CXRefdlg(CCounter* counter, QWidget* parent = nullptr);
    int DoModal();
    void OnInitDialog();

    CCompEdit components;
    CFontControl font;

private:
    bool OnOK();

    CCounter* counter_;
};
