// The editing view's commands (their ids are named in CommandIds.h): the
// state of each for the menus
// (enabled, checked), the items of the context menu, and the codes that the
// object dialogs put into their requests (delimiters, large operators,
// decorations, accents).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CommandIds.h"

class SpaceSpec;

namespace viewcmd {

// What a menu item of a command shows. handled: the view answers for the
// command (else the frame decides).
// unchanged: the item keeps the state it had (a paste whose data only the
// clipboard's own reader knows).
struct CommandState {
    bool handled = false;
    bool enabled = false;
    bool checked = false;
    bool unchanged = false;
};

// Commands that change the document: refused while it is read-only.
bool ChangesDocument(unsigned id);

// One item of the context menu.
struct MenuItem {
    unsigned command = 0;
    std::string text;
    bool separatorBefore = false;
    bool isDefault = false;
};

// Delimiters: left and right as indexes of one list; the right one is sent
// mirrored (6..16 as they are, the others as 22 - index).
std::int32_t DelimiterCode(int index, bool right);
int DelimiterIndex(std::int32_t code, bool right);
// Large operators by the dialog's index 0..17 (any other: the integral).
std::int32_t OperatorCode(int index);
int OperatorIndex(std::int32_t code);
// Decorations: 0xF666 + index.
std::int32_t DecorationCode(int index);
int DecorationIndex(std::int32_t code);
// Accents of the character dialog (0..17; -1 none).
char16_t AccentCode(int index);
int AccentIndex(char16_t code);
// The character of an accent request (its base first, then its marks):
// the base, whether U+0338 negates it, and the first other mark as an
// accent index (-1 none). With fewer than two characters the first is the
// base, unmarked.
struct AccentedChar {
    char16_t base = 0;
    bool negated = false;
    int accent = -1;
};
AccentedChar ReadAccentedChar(const std::u16string& chars);
// The characters sent back: the base, U+0338 when negated, the accent.
std::u16string WriteAccentedChar(const AccentedChar& value);
// The string naming an undo kind (0: none).
unsigned UndoKindName(int kind);
// Replaces every placeholder in the parameters by the selection's text.
std::string ReplacePlaceholder(const std::string& parameters, const std::string& placeholder, const std::string& selection);
// The settings keys of user tool n (1..10): caption, file, parameters,
// code page, run hidden.
int UserToolKey(int tool, int field);
// The user tools that menus show, in command order: those with a caption
// and a file or parameters.
struct UserToolEntry {
    unsigned command = 0;
    std::string caption;
};
std::vector<UserToolEntry> ShownUserTools();

}  // namespace viewcmd
