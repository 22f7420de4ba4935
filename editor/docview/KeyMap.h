// The keyboard map: single-key bindings and two-key sequences that run
// editor commands (EditCommand kinds, with an optional text argument), and
// the handler that the view gives every key and character to. The handler
// also lets the author type a name while holding Ctrl: releasing Ctrl
// inserts the character (or the fragment file) of that name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DocumentCommandTarget;

// The editor's own key codes.
namespace keycode {
inline constexpr std::uint32_t kBackspace = 2, kTab = 3, kClear = 4, kEnter = 5, kShift = 6, kCtrl = 7, kAlt = 8, kPause = 9,
                               kCapsLock = 10, kEscape = 11, kSpace = 12, kPageUp = 13, kPageDown = 14, kEnd = 15, kHome = 16, kLeft = 17,
                               kUp = 18, kRight = 19, kDown = 20, kInsert = 25, kDelete = 26, kHelp = 27;
inline constexpr std::uint32_t kDigit0 = 28;  // to 37
inline constexpr std::uint32_t kLetterA = 38;  // to 63
inline constexpr std::uint32_t kPad0 = 67;  // to 76, then * + separator - . /
inline constexpr std::uint32_t kPadMultiply = 77, kPadAdd = 78, kPadSeparator = 79, kPadSubtract = 80, kPadPoint = 81, kPadDivide = 82;
inline constexpr std::uint32_t kF1 = 83;  // F1 .. F24
inline constexpr std::uint32_t kNumLock = 107, kScrollLock = 108;
inline constexpr std::uint32_t kFirstPunctuation = 109, kLastPunctuation = 140;
inline constexpr std::uint32_t kCount = 141;
// The punctuation code of an ASCII character, 0 for none.
std::uint32_t ForCharacter(char32_t character);
// The character a punctuation code types, 0 for none.
char PunctuationCharacter(std::uint32_t code);
}  // namespace keycode

// The code of the key that types an ASCII character (letters, digits and
// punctuation), 0 for others.
std::uint32_t KeyOfCharacter(char32_t character);

// Modifier bits of a binding.
inline constexpr int kModAlt = 1, kModCtrl = 2, kModShift = 4;

// A key stroke has the key code; a character stroke the character and, as
// its primary key, the code of the key that typed it.
struct KeyEvent {
    char16_t character = 0;
    std::uint32_t primaryKey = 0;
    std::uint32_t key = 0;
    std::uint8_t alt = 0, shift = 0, ctrl = 0;
    std::uint32_t secondKey = 0;
    std::uint8_t secondShift = 0;
    DocumentCommandTarget* context = nullptr;
    std::uint8_t repeat = 0;

    // 0 Alt, 1 Shift, 2 Ctrl. Shift is not kept for punctuation codes:
    // their character already says it.
    void SetModifier(int which, bool on);
    void SetSecondKey(std::uint32_t code, bool shifted)
    {
        secondKey = code;
        secondShift = shifted ? 1 : 0;
    }
    int ModifierBits() const { return (alt ? kModAlt : 0) | (ctrl ? kModCtrl : 0) | (shift ? kModShift : 0); }
    std::uint32_t Code() const { return key ? key : primaryKey; }
    bool IsCharacterKey() const;
    bool IsPunctuationKey() const { return Code() >= keycode::kFirstPunctuation && Code() <= keycode::kLastPunctuation; }
};

// How a bound command is carried out: kind, text argument (null for none)
// and the view's command target. The default makes an EditCommand of the
// kind and executes it.
using KeyCommandRunner = std::function<void(int kind, const std::string* text, DocumentCommandTarget* context)>;

class KeyBinding {
public:
    KeyBinding(int mapId, int modifiers) : mapId_(mapId), modifiers_(modifiers) {}
    virtual ~KeyBinding() = default;
    virtual bool Matches(const KeyEvent& event) const = 0;
    virtual bool IsPrefix() const = 0;
    virtual bool Run(const KeyEvent& event, const KeyCommandRunner& run) const = 0;
    virtual bool RunSecondKey(const KeyEvent& event, const KeyCommandRunner& run) const = 0;
    int MapId() const { return mapId_; }
    int Modifiers() const { return modifiers_; }

private:
    int mapId_;
    int modifiers_;
};

class KeyMap {
public:
    // Answers of Find.
    enum Found { kNone = 0, kSingle = 1, kPrefixWaiting = 2, kPrefixComplete = 3 };

    KeyMap();
    ~KeyMap();
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    static int MapId(const char*) { return 0; }
    // Empties the map and adds the default bindings ("LWZDEFAULT").
    void BuildDefault();
    void AddBinding(int mapId, std::uint32_t key, int modifiers, int kind, const char* text = nullptr);
    void AddSequence(int mapId, std::uint32_t firstKey, int modifiers, std::uint32_t secondKey, bool secondShift, int kind,
                     const char* text = nullptr);
    Found Find(const KeyEvent& event) const;
    bool Run(const KeyEvent& event) const;
    // The entries of a key's bucket, first match first.
    const std::vector<std::unique_ptr<KeyBinding>>& Bucket(std::uint32_t key) const { return buckets_.at(key); }
    std::size_t BindingCount() const;
    void SetRunner(KeyCommandRunner runner) { runner_ = std::move(runner); }

private:
    const KeyBinding* FirstMatch(const KeyEvent& event) const;
    void Insert(std::uint32_t key, std::unique_ptr<KeyBinding> entry);

    std::vector<std::vector<std::unique_ptr<KeyBinding>>> buckets_;
    KeyCommandRunner runner_;
};

// What the handler needs beside the map: the name lookups, the beep and
// the status line. Each has a working default.
struct KeyHandlerServices {
    // Inserts the character of a name at the view's caret; false when the
    // name is not known.
    std::function<bool(const std::string& name, DocumentCommandTarget*)> insertCharacterByName;
    // Inserts the fragment file of a name (folder empty: the folder from
    // the settings); false when there is none.
    std::function<bool(const std::string& name, const std::string& folder, DocumentCommandTarget*)> insertFragmentByName;
    std::function<void()> beep;
    std::function<void(const std::string&)> status;
    // Inserts one typed character at the view's caret.
    std::function<void(char16_t, DocumentCommandTarget*)> insertCharacter;
};

class KeyboardHandler {
public:
    explicit KeyboardHandler(KeyHandlerServices services = {});
    KeyMap& Map() { return map_; }
    // True when the event was used.
    bool Dispatch(const KeyEvent& event);
    const std::string& TypedName() const { return typedName_; }
    bool HasPendingPrefix() const { return pending_.has_value(); }

    bool typedNamesOn = true;
    bool useCharacterNames = true;
    bool characterNamesFirst = true;
    bool useFragments = true;
    std::string fragmentFolder;

private:
    // 0 not used, 1 used.
    bool TypedNameStep(const KeyEvent& event, bool& used);
    void EndTypedName();
    void ShowName();

    KeyMap map_;
    KeyHandlerServices services_;
    std::optional<KeyEvent> pending_;
    std::string statusPrefix_;
    std::string typedName_;
    KeyEvent nameStart_;
};

// Inserts the fragment file of the name found under the folder (the
// settings' fragment folder when empty) at the view's caret; the insertion
// itself is installed by the command code that reads fragment files.
void SetFragmentInserter(std::function<bool(const std::string& path, DocumentCommandTarget*)> inserter);
