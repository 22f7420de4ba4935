/*
 * Supplies the behaviour item views share: a message switch that calls virtual operations,
 * defaults for them, and program-wide hooks for preview and help. Preview and Apply store through
 * SaveItem, and Revert reloads through LoadItem with the item recorded in m_pItem, so overriding
 * those two gives a view all three. Qt timer events pass through the same switch as WM_TIMER.
 */
#include "ItemFormView.h"

#include <QTimerEvent>

#include "StyleBase.h"
#include "StyleSettings.h"

namespace {

// The static lives inside the function and is built on first use, so a runner can be installed
// even during the static initialisation of another source file.
PreviewRunner& Runner()
{
    static PreviewRunner runner;
    return runner;
}

std::function<void(int)>& Help()
{
    static std::function<void(int)> help = [](int topic) { ShowContextHelp(topic); };
    return help;
}

}  // namespace

void SetPreviewRunner(PreviewRunner runner) { Runner() = std::move(runner); }
const PreviewRunner& GetPreviewRunner() { return Runner(); }

void SetFormViewHelp(std::function<void(int topic)> help)
{
    // An empty function restores the default, so ShowHelp can call the hook without testing it.
    Help() = help ? std::move(help) : [](int topic) { ShowContextHelp(topic); };
}

CWYRFormView::CWYRFormView(int templateId, QWidget* parent) : QWidget(parent), templateId_(templateId) {}

CWYRFormView::~CWYRFormView() = default;

void CWYRFormView::OnInitialUpdate() { m_bInitialized = true; }

LRESULT CWYRFormView::SendMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER: OnTimer(static_cast<int>(wParam)); return 0;
    case WM_ITEM_SAVE: return SaveItem(wParam, lParam);
    case WM_ITEM_LOAD: return LoadItem(wParam, lParam);
    case WM_ITEM_HELP: return ShowHelp(wParam, lParam);
    case WM_ITEM_PREVIEW: return Preview(wParam, lParam);
    case WM_ITEM_APPLY: return Apply(wParam, lParam);
    case WM_ITEM_REVERT: return Revert(wParam, lParam);
    default: return 0;
    }
}

LRESULT CWYRFormView::LoadItem(WPARAM, LPARAM lParam)
{
    m_pItem = ParamItem(lParam);
    return 0;
}

LRESULT CWYRFormView::ShowHelp(WPARAM, LPARAM)
{
    if (m_nHelpId != -1) Help()(m_nHelpId);
    return 0;
}

LRESULT CWYRFormView::Preview(WPARAM, LPARAM)
{
    // A view that refuses to store still previews the item's current values.
    SaveItem(0, 0);
    if (Runner().typeset) Runner().typeset(this, m_strSampleFile, true);
    else ReportWarning("There is no TeX preview in this program.");
    return 0;
}

LRESULT CWYRFormView::Apply(WPARAM, LPARAM)
{
    SaveItem(0, 0);
    return 0;
}

LRESULT CWYRFormView::Revert(WPARAM, LPARAM)
{
    LoadItem(0, ItemParam(m_pItem));
    return 0;
}

void CWYRFormView::OnTimer(int timerId)
{
    if (Runner().show) Runner().show(this, timerId, m_strSampleFile, true);
}

void CWYRFormView::timerEvent(QTimerEvent* event)
{
    SendMessage(WM_TIMER, static_cast<WPARAM>(event->timerId()), 0);
    QWidget::timerEvent(event);
}
