// The bases of every tabbed dialog: a page built from a dialog template and
// a sheet of such pages. The sheet has no Help and no Apply button, hands
// OK and Cancel to every page the user has opened (not only to the visible
// one), and reopens on the page that was active when it last closed,
// remembered in the settings database under a key of its own.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "platform/res/Resources.h"

class IniDbase;
class QPushButton;
class QTabWidget;

class CLWZPropertyPage : public QWidget {
public:
    // The page's controls come from dialog template templateId of the module
    // (the program's resources when null); its tab shows string captionId,
    // or the template's caption when that string is missing.
    CLWZPropertyPage(unsigned templateId, unsigned captionId, lwp::ModuleHandle templates = nullptr);
    ~CLWZPropertyPage() override;

    unsigned TemplateId() const { return templateId_; }
    const QString& Caption() const { return caption_; }
    // Whether the page has been shown: only opened pages take part in OK
    // and Cancel.
    bool IsOpened() const { return opened_; }
    // Shows the page for the first time: OnInitDialog runs once.
    void Open();

    // The first showing: fill the controls.
    virtual void OnInitDialog() {}
    // The page becomes the visible one.
    virtual void OnSetActive() {}
    // The page is left or confirmed: false keeps it (the page says why).
    virtual bool OnKillActive() { return true; }
    // The sheet was confirmed or cancelled.
    virtual void OnOK() {}
    virtual void OnCancel() {}

private:
    unsigned templateId_;
    QString caption_;
    bool opened_ = false;
};

class CLWZPropertySheet : public QDialog {
public:
    // Result codes of DoModal.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    // The section of the remembered pages.
    static constexpr int kPageSection = 1243;

    // The window title is string captionId; firstPage is the page shown when
    // the sheet remembers none.
    CLWZPropertySheet(unsigned captionId, QWidget* parent, int firstPage = 0);
    ~CLWZPropertySheet() override;

    // The database in which every sheet remembers its page (the program's;
    // none: nothing is remembered).
    static void SetSettings(IniDbase* settings);
    static IniDbase* Settings();

    // Pages in tab order; the sheet takes them.
    void AddPage(CLWZPropertyPage* page);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    CLWZPropertyPage* Page(int index) const;
    int ActiveIndex() const;
    // Switches to a page as a click on its tab does: the page shown asks
    // OnKillActive first; false when it refused or the index names no page.
    bool SetActivePage(int index);
    QTabWidget* Tabs() const { return tabs_; }

    // Where the sheet remembers its page (section 1243 and a key of its own);
    // -1 for either: nothing is read or written.
    void SetPageMemory(int section, int key);
    // Writes the active page's index when the sheet has its memory.
    void SaveActivePage();

    // Runs the sheet on the page chosen as the start: kIdOk or kIdCancel.
    int DoModal();
    // The start page: the remembered one when it names a page, else the
    // first page given to the constructor, else 0. Shows it.
    void ChooseStartPage();

    // OK: the active page must accept being left; then every opened page,
    // in page order, gets OnOK and the sheet closes. Cancel: every opened
    // page gets OnCancel. Both remember the active page.
    virtual void OnOK();
    virtual void OnCancel();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    // A sheet shown without a start page chosen chooses it then.
    void showEvent(QShowEvent* event) override;

private:
    void OnTabChanged(int index);

    // Guarded: a page that goes first (a member of a derived sheet) is
    // taken out of the tabs while it is being destroyed, and the tab change
    // that follows must not reach it.
    std::vector<QPointer<CLWZPropertyPage>> pages_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int firstPage_ = 0;
    int section_ = -1;
    int key_ = -1;
    int shown_ = -1;
    bool switching_ = false;
};
