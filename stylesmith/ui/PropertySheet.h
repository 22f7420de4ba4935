// The modal property sheets of the style editor: tabbed pages with OK,
// Cancel, a disabled Apply (no page reports changes to the sheet) and Help.
// The sheets edit copies of what they show and write into the items only
// when OK succeeds; a failing OK keeps the sheet open.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

class QPushButton;
class QTabWidget;

class CPropertySheet : public QDialog {
public:
    CPropertySheet(const std::string& caption, QWidget* parent);

    void AddPage(QWidget* page, const std::string& caption);
    void SetActivePage(int index);
    int GetActiveIndex() const;
    QTabWidget* Tabs() const { return tabs_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* HelpButton() const { return help_; }
    // Runs the sheet: 1 when it ended with OK.
    int DoModal();

    // The OK button: ends the sheet with result 1 when it returns true.
    virtual bool OnOK() { return true; }
    virtual void OnHelp() {}

private:
    QTabWidget* tabs_;
    QPushButton* ok_;
    QPushButton* help_;
};

// What runs a sheet modally (the dialog's own loop by default); tests
// install one that works the pages and presses the buttons.
void SetSheetRunner(std::function<int(CPropertySheet& sheet)> runner);

// Runs a dialog modally (its own loop by default; tests install a runner
// that works it): 1 for OK, 2 for Cancel.
void SetDialogRunner(std::function<int(QDialog& dialog)> runner);
int RunModal(QDialog& dialog);

// Context help of the sheets and dialogs (the program's help by default);
// tests replace it.
void SetSheetHelp(std::function<void(int topic)> help);
void ShowSheetHelp(int topic);
