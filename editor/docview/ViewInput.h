// The editing view's input arithmetic, apart from the widget: the editor's
// key numbers of Qt keys, the event words of pointer requests, the screen
// mapping of a magnification and the horizontal scrolling of the page area.
#pragma once

#include <cstdint>

class QAction;
class QKeyEvent;
class QWidget;

namespace viewinput {

// The page area's width in logical units.
inline constexpr std::int32_t kPageAreaWidth = 30720;
inline constexpr std::int32_t kScrollRange = 0x7FFF;
inline constexpr int kAutoScrollTimer = 777;

// The key number of a Qt key (Qt::Key value) with the keypad flag; for keys
// without a number of their own, the punctuation code of the character
// they type (0 when none). Digits typed with Shift go by their character.
std::uint32_t KeyNumber(int qtKey, bool keypad, bool shift, char32_t typed);
// Keys that count as keys even without Ctrl or Alt (the others arrive as
// typed characters).
bool IsCommandKey(int qtKey, bool keypad);
// The command of the widget's window whose shortcut the key is (a key the
// menus show), its enabled state brought up to date; null for none. Such
// keys are the menus', never the keyboard map's.
QAction* MenuAccelerator(const QWidget& widget, const QKeyEvent& key);

// Event words of pointer requests.
enum PointerEvent : std::int32_t { kMove = 1, kPress = 2, kRelease = 4, kDouble = 8 };
std::int32_t PointerWord(PointerEvent event, bool left, bool right, bool shift, bool ctrl);

// Logical units per device pixel at a magnification (every pixel covers a
// whole number of units: 1152 units an inch).
std::int32_t UnitsPerPixel(int dpi, int percent);

// The horizontal scroll step of an area width and the most negative offset.
std::int32_t ScrollStep(std::int32_t width);
std::int32_t MinOffset(std::int32_t width);
// The change of the horizontal offset for a scroll kind (0 line left,
// 1 line right, 2 page left, 3 page right, 4 to the thumb position);
// 0 when nothing moves.
std::int32_t HorizontalChange(std::int32_t width, std::int32_t offset, int kind, std::int32_t thumb);
// The thumb position of an offset.
std::int32_t ThumbOf(std::int32_t width, std::int32_t offset);

}  // namespace viewinput
