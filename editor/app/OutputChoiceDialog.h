// What a saved document is prepared for: the document's save-for mode
// (document information slot 81), chosen among three radio buttons. The
// dialog opens where the author left it last time, relative to the main
// window.
#pragma once

#include <QDialog>

class DocumentProperties;
class IniDbase;
class QRadioButton;

class COutputChoiceDlg : public QDialog {
public:
    static constexpr int kSlotSaveFor = 81;
    // Where the dialog's offset from the main window is kept.
    static constexpr int kPlaceSection = 1118, kPlaceLeft = 1119, kPlaceTop = 1120;

    // settings and mainWindow may be null (no placement kept).
    COutputChoiceDlg(DocumentProperties& properties, IniDbase* settings, QWidget* mainWindow);
    void accept() override;

    // The radio button of a save-for value: 2 and 3 their own, anything else
    // the first.
    static unsigned ButtonOf(int value);
    QRadioButton* Button(unsigned id) const;

private:
    DocumentProperties& properties_;
    IniDbase* settings_;
    QWidget* mainWindow_;
};
