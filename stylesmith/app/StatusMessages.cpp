/*
 * Keeps the main window's status bar and its message label in file-wide pointers and colours the
 * label by the kind of message. A warning sets a hold, which the next prompt uses up instead of
 * replacing the text: after one warning the first prompt is dropped and the second is shown.
 * Without a label, before CreateStatusBar or after DestroyStatusBar, texts go nowhere.
 */
#include "StatusMessages.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace {

QStatusBar* g_bar = nullptr;
QLabel* g_message = nullptr;
bool g_hold = false;

void SetBackground(int r, int g, int b)
{
    if (g_message) g_message->setStyleSheet(QString("background-color: rgb(%1,%2,%3)").arg(r).arg(g).arg(b));
}

}  // namespace

QStatusBar* GetStatusBar() { return g_bar; }

bool CreateStatusBar(QWidget* frame)
{
    auto* window = qobject_cast<QMainWindow*>(frame);
    if (!window) return false;
    g_bar = window->statusBar();
    g_message = new QLabel(g_bar);
    g_bar->addWidget(g_message, 1);
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) g_bar->addPermanentWidget(new QLabel(indicator, g_bar));
    ResetStatusColour();
    return true;
}

void DestroyStatusBar()
{
    // Only the pointers are forgotten; the widgets belong to their Qt parents, which delete them.
    g_bar = nullptr;
    g_message = nullptr;
    g_hold = false;
}

void ShowStatusMessage(const std::string& text)
{
    if (g_message) g_message->setText(QString::fromLatin1(text.c_str()));
    ResetStatusColour();
}

void ShowStatusWarning(const std::string& text)
{
    g_hold = true;
    if (g_message) g_message->setText(QString::fromLatin1(text.c_str()));
    SetBackground(255, 192, 192);
}

bool TakeWarningHold()
{
    const bool held = g_hold;
    g_hold = false;
    return held;
}

void ResetStatusColour() { SetBackground(192, 192, 192); }

void ShowStatusPrompt(const std::string& text)
{
    if (TakeWarningHold()) return;
    ResetStatusColour();
    if (g_message) g_message->setText(QString::fromLatin1(text.c_str()));
}
