// Style files: reading a file block by block into a style, bringing older
// versions up to date, and writing a style back in the fixed order of kinds.
#pragma once

#include <string>
#include <string_view>

#include "StyleItems.h"

// Fills the set (made current while it reads); throws LogicError after the
// message was shown. The caller discards a partly filled style.
void ReadStyleFile(StyleItemSet& set, std::string_view input);
void WriteStyleFile(StyleItemSet& set, StyleOutput& out);
std::string WriteStyleText(StyleItemSet& set);

// The warning catalogue: titles with a short line for the status bar and an
// explanation for the warnings file.
void LoadWarningCatalogue(std::string_view text);
bool LoadWarningCatalogueResource();
// Where the short line goes (the status bar of the program).
using StatusWarningSink = std::function<void(const std::string&)>;
void SetStatusWarningSink(StatusWarningSink sink);
void SetWarningsFilePath(const std::string& path);
const std::string& GetWarningsFilePath();
void ShowCatalogueWarning(const std::string& title);
std::string CatalogueShortText(const std::string& title);
std::string CatalogueExplanation(const std::string& title);
