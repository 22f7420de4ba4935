// Keyboard layouts, code pages and the input method.
//
// The editor keeps Unicode text but receives and hands out 8-bit text in
// the code page of the keyboard layout the user has chosen. The manager
// follows the active layout (on this system: the input language of the
// input method, a locale name such as "ru_RU"), knows its code page and
// character set, and handles the input method for the editing views: one
// input context that all views share (the input method is open for a view
// while its window accepts input-method text), the composition font height
// and position, and the input method's open state when the caret moves
// into and out of mathematics.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class QWidget;

// The default ANSI code page of a locale's language ("ru_RU" -> 1251), 0
// when the language is unknown.
unsigned LocaleAnsiCodePage(const std::string& locale);
// The character set of a code page (1252 -> 0, 1251 -> 204 ...); 1 (the
// default set) for a code page without one.
int CodePageCharset(unsigned codePage);
// The code-page bit of a code page (1252 -> 1, 1250 -> 2 ...); 0 when none.
std::uint32_t CodePageBits(unsigned codePage);
// Whether typing in the locale's language goes through an input method
// with composition (Chinese, Japanese, Korean).
bool IsCompositionLanguage(const std::string& locale);

class KeyboardLayoutManager {
public:
    // systemCodePage: the program's ANSI code page.
    explicit KeyboardLayoutManager(unsigned systemCodePage);

    // Follows a new layout; nothing happens when it is the current one.
    void SetKeyboardLayout(const std::string& layout);
    const std::string& CurrentLayout() const { return current_; }
    void GetLayoutCharsetAndCodePage(int& charset, unsigned& codePage) const;
    void GetCharsets(int& systemCharset, int& layoutCharset) const;
    unsigned LayoutCodePage() const { return layoutCodePage_; }
    unsigned SystemCodePage() const { return systemCodePage_; }
    int SystemCharset() const { return systemCharset_; }
    std::uint32_t SystemCodePageBits() const { return systemBits_; }
    bool IsDoubleByteSystem() const { return doubleByte_; }

    // The shared input context: false without a window; true when it was
    // attached before; else it is attached and the window's own state kept.
    bool AttachSharedContext(QWidget* window);
    // Gives the window its own state back; false when it was never attached.
    bool RestoreOwnContext(QWidget* window);
    int SavedContextCount() const { return static_cast<int>(saved_.size()); }
    // Sets the composition font height (logical units, negative for a
    // character height) and position of the window; always false.
    bool PlaceComposition(QWidget* window, int height, int x, int y);
    bool IsImeOpen(QWidget* window) const;
    bool SetImeOpen(QWidget* window, bool open);

private:
    std::string current_;
    int layoutCharset_;
    unsigned layoutCodePage_;
    int systemCharset_;
    unsigned systemCodePage_;
    std::uint32_t systemBits_;
    bool doubleByte_;
    std::map<QWidget*, bool> saved_;
};

// The input language of the input method now (a locale name).
std::string CurrentInputLayout();
