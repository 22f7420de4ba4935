// The base of the style editor's item views: the right pane of the main
// window shows one view per item kind (or per single item), and the frame
// and the chooser drive whichever view is there only through the item
// messages below: load an item, store the view into it, show help,
// preview the view's sample document, apply, revert.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

class CStyleItem;

// Messages shared by the frame, the chooser and the item views (above the
// first user message number, 1024).
inline constexpr unsigned WM_USER = 1024;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_ITEM_SAVE = WM_USER + 1;
inline constexpr unsigned WM_ITEM_LOAD = WM_USER + 2;
inline constexpr unsigned WM_ITEM_NEW = WM_USER + 12;
inline constexpr unsigned WM_ITEM_DELETE = WM_USER + 13;
inline constexpr unsigned WM_ITEM_HELP = WM_USER + 14;
inline constexpr unsigned WM_ITEM_PREVIEW = WM_USER + 15;
inline constexpr unsigned WM_ITEM_APPLY = WM_USER + 16;
inline constexpr unsigned WM_ITEM_REVERT = WM_USER + 17;
inline constexpr unsigned WM_ITEM_SELECT = WM_USER + 18;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline LPARAM ItemParam(CStyleItem* item) { return reinterpret_cast<LPARAM>(item); }
inline CStyleItem* ParamItem(LPARAM value) { return reinterpret_cast<CStyleItem*>(value); }

// The preview of a view's sample document: typesetting it with the style
// as edited (asked by Preview) and showing the result once the typesetting
// has ended (asked by the view's timer). The program installs the runner;
// without one, a preview says that there is none.
struct PreviewRunner {
    std::function<void(QWidget* window, const std::string& name, bool sample)> typeset;
    std::function<void(QWidget* window, int timerId, const std::string& name, bool sample)> show;
};
void SetPreviewRunner(PreviewRunner runner);
const PreviewRunner& GetPreviewRunner();

class CWYRFormView : public QWidget {
public:
    explicit CWYRFormView(int templateId, QWidget* parent = nullptr);
    ~CWYRFormView() override;

    int TemplateId() const { return templateId_; }

    // The view's first showing; derived views call it first and return at
    // once when the view was already initialised.
    virtual void OnInitialUpdate();

    // The message map: each item message (and the timer) reaches its
    // operation through the virtual call with its two parameters; any
    // other message answers 0.
    LRESULT SendMessage(unsigned message, WPARAM wParam, LPARAM lParam);

    // Records the item shown (every override calls it first) and answers 0.
    virtual LRESULT LoadItem(WPARAM wParam, LPARAM lParam) = 0;
    // Stores the view into its item: nonzero when stored (or there is no
    // item), 0 when a value fails; the frame then keeps the view and item.
    virtual LRESULT SaveItem(WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT ShowHelp(WPARAM wParam, LPARAM lParam);
    virtual LRESULT Preview(WPARAM wParam, LPARAM lParam);
    virtual LRESULT Apply(WPARAM wParam, LPARAM lParam);
    virtual LRESULT Revert(WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(int timerId);

    bool m_bInitialized = false;
    int m_nHelpId = -1;
    std::string m_strSampleFile;
    CStyleItem* m_pItem = nullptr;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int templateId_;
};

// The help of a view is shown through this (the program's context help by
// default); tests and the program may replace it.
void SetFormViewHelp(std::function<void(int topic)> help);
