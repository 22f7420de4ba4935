// The document's typesetting commands (compile, preview, print, BibTeX
// and MakeIndex alone, the options sheets) served by the typesetting library:
// the program installs them on the document class at start-up, since the
// document layer lies beneath the typesetting one and cannot name it.
#pragma once

#include <functional>
#include <string>

#include "platform/res/Resources.h"

class IniDbase;

struct DocumentTypesettingContext {
    IniDbase* settings = nullptr;
    std::string programFolder;
    // The temporary folder, asked at each command (it may change).
    std::function<std::string()> tempFolder;
    lwp::ModuleHandle templates = nullptr;
};

void InstallDocumentTypesetting(DocumentTypesettingContext context);
void RemoveDocumentTypesetting();
