// The status bar of the style editor's main window: ordinary messages on
// grey, warnings on light red that survive the next prompt update.
#pragma once

#include <string>

class QStatusBar;
class QWidget;

QStatusBar* GetStatusBar();
bool CreateStatusBar(QWidget* frame);
void DestroyStatusBar();
void ShowStatusMessage(const std::string& text);
void ShowStatusWarning(const std::string& text);
bool TakeWarningHold();
void ResetStatusColour();
// A prompt update of the framework: dropped while a warning holds.
void ShowStatusPrompt(const std::string& text);
