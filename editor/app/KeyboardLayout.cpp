// Keyboard layouts, code pages and the input method.
#include "KeyboardLayout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QPoint>
#include <QWidget>

#include <cstring>

#include "platform/codepage/CodePage.h"

namespace {

// Language codes stand here in lower case because LocaleAnsiCodePage compares them exactly with
// what LanguageOf returns. Chinese has no row: its page depends on the region or script as well,
// so it is decided before this table is searched.
struct LanguagePage {
    const char* language;
    unsigned codePage;
};

// The default ANSI code page of each language that has one other than the
// Western European page.
const LanguagePage kPages[] = {
    {"cs", 1250}, {"pl", 1250}, {"hu", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250}, {"ro", 1250}, {"sq", 1250}, {"bs", 1250},
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"sr", 1251}, {"mk", 1251}, {"kk", 1251}, {"ky", 1251}, {"mn", 1251},
    {"tt", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"uz", 1254}, {"he", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256},
    {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},
};

// One row ties a code page to its character set and its bit, so CodePageCharset and CodePageBits
// cannot disagree about which pages are known. Character set 0 is a real value (page 1252), which
// is why a failed charset lookup answers 1, while a failed bit lookup can answer 0.
struct PageSet {
    unsigned codePage;
    int charset;
    std::uint32_t bits;
};

const PageSet kSets[] = {
    {1252, 0, 0x1},      {1250, 238, 0x2},    {1251, 204, 0x4},    {1253, 161, 0x8},     {1254, 162, 0x10},
    {1255, 177, 0x20},   {1256, 178, 0x40},   {1257, 186, 0x80},   {1258, 163, 0x100},   {874, 222, 0x10000},
    {932, 128, 0x20000}, {936, 134, 0x40000}, {949, 129, 0x80000}, {950, 136, 0x100000},
};

// Cuts the name at the first separator and lowers its case: "ru_RU.UTF-8" gives "ru", "C.UTF-8"
// gives "c". Without a separator the whole name is kept; an empty name stays empty.
std::string LanguageOf(const std::string& locale)
{
    const size_t end = locale.find_first_of("_-.@");
    std::string language = locale.substr(0, end);
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

}  // namespace

// Answers 0 only for an empty language, "C" or "POSIX". Any other language without a row gets
// 1252, so "de_DE" gives 1252 and so does a code nobody uses.
unsigned LocaleAnsiCodePage(const std::string& locale)
{
    const std::string language = LanguageOf(locale);
    if (language.empty()) return 0;
    if (language == "zh") {
        // Traditional Chinese where it is written so.
        const std::string rest = locale.size() > 3 ? locale.substr(3, 2) : std::string();
        // The two characters after "zh_" are the region, compared in upper case: "zh_TW" gives
        // 950, "zh_CN" and plain "zh" give 936. In "zh_Hant_HK" those characters are "Ha", so the
        // search for "Hant" is what finds 950.
        return rest == "TW" || rest == "HK" || rest == "MO" || locale.find("Hant") != std::string::npos ? 950 : 936;
    }
    for (const LanguagePage& page : kPages)
        if (language == page.language) return page.codePage;
    // Every other language with a Latin script takes the Western page; a
    // locale that names no language ("C", "POSIX") has none.
    if (language == "c" || language == "posix") return 0;
    return 1252;
}

int CodePageCharset(unsigned codePage)
{
    for (const PageSet& set : kSets)
        if (set.codePage == codePage) return set.charset;
    return 1;
}

std::uint32_t CodePageBits(unsigned codePage)
{
    for (const PageSet& set : kSets)
        if (set.codePage == codePage) return set.bits;
    return 0;
}

bool IsCompositionLanguage(const std::string& locale)
{
    const std::string language = LanguageOf(locale);
    return language == "zh" || language == "ja" || language == "ko";
}

std::string CurrentInputLayout()
{
    // The input method exists only with a running Qt application; before that the system locale
    // stands in.
    if (QGuiApplication::instance() && QGuiApplication::inputMethod()) return QGuiApplication::inputMethod()->locale().name().toStdString();
    return QLocale::system().name().toStdString();
}

// The layout starts out as the system page while current_ is empty, so the first non-empty name
// given to SetKeyboardLayout is looked up.
KeyboardLayoutManager::KeyboardLayoutManager(unsigned systemCodePage)
    : layoutCharset_(CodePageCharset(systemCodePage)), layoutCodePage_(systemCodePage), systemCharset_(CodePageCharset(systemCodePage)),
      systemCodePage_(systemCodePage), systemBits_(CodePageBits(systemCodePage)),
      doubleByte_(systemCodePage == 932 || systemCodePage == 936 || systemCodePage == 949 || systemCodePage == 950)
{}

void KeyboardLayoutManager::SetKeyboardLayout(const std::string& layout)
{
    if (layout == current_) return;
    // The name is kept even when its page is refused below: the same layout is not looked up
    // again, and CurrentLayout still tells the language to IsCompositionLanguage.
    current_ = layout;
    unsigned codePage = LocaleAnsiCodePage(layout);
    // The code page is never left invalid.
    if (!codePage || !lwp::IsValidCodePage(codePage)) codePage = systemCodePage_;
    layoutCodePage_ = codePage;
    layoutCharset_ = CodePageCharset(codePage);
}

void KeyboardLayoutManager::GetLayoutCharsetAndCodePage(int& charset, unsigned& codePage) const
{
    charset = layoutCharset_;
    codePage = layoutCodePage_;
}

void KeyboardLayoutManager::GetCharsets(int& systemCharset, int& layoutCharset) const
{
    systemCharset = systemCharset_;
    layoutCharset = layoutCharset_;
}

bool KeyboardLayoutManager::AttachSharedContext(QWidget* window)
{
    if (!window) return false;
    // A second attach must not record the state again: the first one switched the attribute on,
    // and the window's own value would be lost.
    if (saved_.count(window)) return true;
    saved_[window] = window->testAttribute(Qt::WA_InputMethodEnabled);
    window->setAttribute(Qt::WA_InputMethodEnabled, true);
    return true;
}

bool KeyboardLayoutManager::RestoreOwnContext(QWidget* window)
{
    const auto found = saved_.find(window);
    if (found == saved_.end()) return false;
    if (!window) return false;
    window->setAttribute(Qt::WA_InputMethodEnabled, found->second);
    return true;
}

bool KeyboardLayoutManager::PlaceComposition(QWidget* window, int height, int x, int y)
{
    if (!window || !window->testAttribute(Qt::WA_InputMethodEnabled)) return false;
    // The view answers the input method's questions about the cursor
    // rectangle and font from these.
    const QPoint position(x, y);
    // Unchanged values end here, so repeated calls for a resting caret do not disturb the input
    // method.
    const bool changed = window->property("lwCompositionHeight").toInt() != height ||
                         window->property("lwCompositionPoint").toPoint() != position;
    if (changed) {
        window->setProperty("lwCompositionHeight", height);
        window->setProperty("lwCompositionPoint", position);
        // The properties are stored first, since the input method may ask for the rectangle and
        // font as soon as it is told of the change.
        if (QGuiApplication::inputMethod()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImFont);
    }
    return false;
}

// Open state and shared context are the same widget attribute, so a window just attached by
// AttachSharedContext counts as open.
bool KeyboardLayoutManager::IsImeOpen(QWidget* window) const { return window && window->testAttribute(Qt::WA_InputMethodEnabled); }

bool KeyboardLayoutManager::SetImeOpen(QWidget* window, bool open)
{
    if (!window) return false;
    if (window->testAttribute(Qt::WA_InputMethodEnabled) == open) return true;
    window->setAttribute(Qt::WA_InputMethodEnabled, open);
    if (QGuiApplication::inputMethod()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    return true;
}
