// The dialogs of the counter start values: the first two counters in the
// start dialog (asked before a document with a LaTeX parent is typeset),
// every other counter in the list dialog its button opens.
#pragma once

#include <QDialog>

#include "CounterStartValues.h"

class CSpinEdit;
class DocumentProperties;
class QListWidget;

class CCounterListDlg : public QDialog {
public:
    // list: the counters, replaced on OK by the list with the values the
    // author set; preamble: the document's preamble (its counters are
    // offered too).
    CCounterListDlg(QWidget* parent, counterstart::CounterList& list, const std::string& preamble, const counterstart::Texts& texts);

    QListWidget* List() const { return list_; }
    CSpinEdit* Value() const { return value_; }
    const counterstart::CounterList& Working() const { return working_; }

    void accept() override;

private:
    void ShowSelected();
    void TakeTypedValue();
    static QString Entry(const counterstart::Counter& counter);

    counterstart::CounterList& caller_;
    counterstart::CounterList working_;
    QListWidget* list_ = nullptr;
    CSpinEdit* value_ = nullptr;
    bool filling_ = false;
};

class CCounterStartDlg : public QDialog {
public:
    static constexpr unsigned kFirst = 6038, kSecond = 6039, kMore = 6068;
    static constexpr unsigned kFirstLabel = 6178, kSecondLabel = 6179;

    // The document information whose slots 7 and 5 the dialog edits on OK.
    CCounterStartDlg(QWidget* parent, DocumentProperties& properties);

    CSpinEdit* First() const { return first_; }
    CSpinEdit* Second() const { return second_; }
    const counterstart::CounterList& Counters() const { return list_; }
    // Set on OK when slot 7 or the preamble changed: the document is then
    // to be marked changed.
    bool Changed() const { return changed_; }
    // Button 6068: the other counters in the list dialog.
    void EditOtherCounters();

    void accept() override;

private:
    DocumentProperties& properties_;
    counterstart::Texts texts_;
    counterstart::CounterList list_;
    CSpinEdit* first_ = nullptr;
    CSpinEdit* second_ = nullptr;
    bool changed_ = false;
};
