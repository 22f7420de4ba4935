// The keyboard map and its handler: what each sequence of strokes runs
// (command kind and text), types, looks up by name or beeps at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyMap.h"

namespace {

using namespace keycode;

// Feeds made-up strokes to the keyboard handler and compares a log of what it did with the
// expected one. Key, Character and CtrlUp build the strokes, and Recorder stands in for the editor
// by supplying the handler's services and the map's runner, which all write to one log in call
// order. The later tests work on a KeyMap or a KeyEvent alone, to check how bindings replace each
// other and which modifiers an event keeps.
KeyEvent Key(std::uint32_t code, int modifiers = 0)
{
    KeyEvent event;
    event.key = code;
    event.SetModifier(0, modifiers & kModAlt);
    event.SetModifier(1, modifiers & kModShift);
    event.SetModifier(2, modifiers & kModCtrl);
    return event;
}

// Sets only the character, no key code or modifier, so the handler sees typed text and not a
// command key.
KeyEvent Character(char16_t c)
{
    KeyEvent event;
    event.character = c;
    return event;
}

// Expects a capital from A to Z, since the distance from 'A' is added to the code: 'C' gives
// kLetterA + 2.
std::uint32_t Letter(char c) { return kLetterA + static_cast<std::uint32_t>(c - 'A'); }

// Ctrl let go: the key-up stroke of Ctrl itself, without the flag.
KeyEvent CtrlUp() { return Key(kCtrl); }

// Everything the handler did, in order, as short texts.
struct Recorder {
    std::vector<std::string> log;
    bool knownCharacterName = true;
    bool knownFragment = true;

    // The functions hold a pointer to this recorder, so it must outlive the handler that receives
    // them.
    KeyHandlerServices Services()
    {
        KeyHandlerServices services;
        services.insertCharacterByName = [this](const std::string& name, DocumentCommandTarget*) {
            log.push_back("char-name " + name);
            // The answer steers the handler: false for a character name makes it try the same name
            // as a fragment.
            return knownCharacterName;
        };
        services.insertFragmentByName = [this](const std::string& name, const std::string&, DocumentCommandTarget*) {
            log.push_back("fragment " + name);
            return knownFragment;
        };
        services.beep = [this] { log.push_back("beep"); };
        // Status messages are accepted but not logged, so rows need not list them.
        services.status = [](const std::string&) {};
        services.insertCharacter = [this](char16_t c, DocumentCommandTarget*) {
            log.push_back(std::string("type ") + static_cast<char>(c));
        };
        return services;
    }
    void Attach(KeyboardHandler& handler)
    {
        // The text is null for a binding without one, which is why page down logs "run 40" and
        // ctrl+shift+e logs "run 103 1".
        handler.Map().SetRunner([this](int kind, const std::string* text, DocumentCommandTarget*) {
            log.push_back("run " + std::to_string(kind) + (text ? " " + *text : std::string()));
        });
    }
};

TEST(KeyMap, StrokesRunTheirBindingsTypeLookUpNamesOrBeep)
{
    constexpr int C = kModCtrl, S = kModShift, A = kModAlt;
    struct Case {
        const char* name;
        std::vector<KeyEvent> strokes;
        std::vector<std::string> expected;
        // Rows that leave out the last two members look up character names first and find them.
        bool characterNamesFirst = true;
        bool knownCharacterName = true;
    };
    // A letter with its own binding joins a name once one has been started: Ctrl+C alone runs 18,
    // but in the backspace row it only adds the c of "ac". A plain Left drops the waiting name and
    // logs nothing itself, whereas Ctrl+Left runs 30 and leaves the name to go on.
    const std::vector<Case> cases = {
        {"page down", {Key(kPageDown)}, {"run 40"}},
        {"shift selects by a line", {Key(kDown, S)}, {"run 46"}},
        {"ctrl+alt+left", {Key(kLeft, C | A)}, {"run 203"}},
        {"ctrl+shift+e carries its text", {Key(Letter('E'), C | S), CtrlUp()}, {"run 103 1"}},
        {"shift+f2 applies tag slot 1025", {Key(kF1 + 1, S)}, {"run 64 1025"}},
        {"ctrl+alt+shift+f10 applies tag slot 1801", {Key(kF1 + 9, C | A | S)}, {"run 64 1801"}},
        {"ctrl+g then shift+d", {Key(Letter('G'), C), CtrlUp(), Key(Letter('D'), S)}, {"run 71 Delta"}},
        {"ctrl+g then o has no binding", {Key(Letter('G'), C), CtrlUp(), Key(Letter('O'))}, {"beep"}},
        {"ctrl+s then exclamation mark", {Key(Letter('S'), C), CtrlUp(), Key(ForCharacter('!'), S)}, {"run 71 Rightarrow"}},
        {"ctrl+s then m runs its own kind", {Key(Letter('S'), C), CtrlUp(), Key(Letter('M'))}, {"run 73"}},
        {"ctrl+c alone is the copy binding", {Key(Letter('C'), C), CtrlUp()}, {"run 18"}},
        {"ctrl+z alone is undo", {Key(Letter('Z'), C), CtrlUp()}, {"run 21"}},
        {"a typed name",
         {Key(Letter('A'), C), Key(Letter('L'), C), Key(Letter('P'), C), Key(Letter('H'), C), Key(Letter('A'), C), CtrlUp()},
         {"char-name alpha"}},
        {"shift gives capitals, digits and punctuation their characters",
         {Key(Letter('D'), C | S), Key(Letter('E'), C), Key(kDigit0 + 2, C), Key(ForCharacter('-'), C), CtrlUp()},
         {"char-name De2-"}},
        {"backspace takes the last character back",
         {Key(Letter('A'), C), Key(Letter('B'), C), Key(kBackspace, C), Key(Letter('C'), C), CtrlUp()},
         {"char-name ac"}},
        {"an unknown character name is tried as a fragment",
         {Key(Letter('X'), C), Key(Letter('Y'), C), CtrlUp()},
         {"char-name xy", "fragment xy"},
         true,
         false},
        {"fragments first when asked", {Key(Letter('X'), C), Key(Letter('Y'), C), CtrlUp()}, {"fragment xy"}, false},
        {"a key without ctrl cancels the name", {Key(Letter('A'), C), Key(Letter('B'), C), Key(kLeft), CtrlUp()}, {}},
        {"a command key with ctrl runs while a name waits",
         {Key(Letter('A'), C), Key(kLeft, C), Key(Letter('B'), C), CtrlUp()},
         {"run 30", "char-name ab"}},
        {"characters are typed", {Character(u'x'), Character(u'7')}, {"type x", "type 7"}},
        {"a character with ctrl or alt is not typed",
         {[] {
             // The flag is set by hand because Character takes no modifiers.
             KeyEvent e = Character(u'x');
             e.alt = 1;
             return e;
         }()},
         {}},
        {"ctrl released with no name does nothing", {CtrlUp()}, {}},
    };
    for (const Case& c : cases) {
        // Each row gets a new recorder and handler, so no half-finished sequence or name reaches
        // the next one. The recorder comes first and is therefore destroyed last.
        Recorder recorder;
        recorder.knownCharacterName = c.knownCharacterName;
        KeyboardHandler handler(recorder.Services());
        handler.characterNamesFirst = c.characterNamesFirst;
        recorder.Attach(handler);
        for (const KeyEvent& stroke : c.strokes) handler.Dispatch(stroke);
        EXPECT_EQ(recorder.log, c.expected) << c.name;
        // Whether it was looked up, cancelled or never begun, no name may be left over for the
        // next stroke.
        EXPECT_TRUE(handler.TypedName().empty()) << c.name;
    }
}

TEST(KeyMap, ANewBindingReplacesAPrefixAndASequenceReplacesABinding)
{
    KeyMap map;
    KeyEvent ctrlG = Key(Letter('G'), kModCtrl);
    ASSERT_EQ(map.Find(ctrlG), KeyMap::kPrefixWaiting);
    map.AddBinding(0, Letter('G'), kModCtrl, 99);
    EXPECT_EQ(map.Find(ctrlG), KeyMap::kSingle);
    // The sequences that began with Ctrl+G are gone, not merely hidden: one entry remains in the
    // bucket.
    EXPECT_EQ(map.Bucket(Letter('G')).size(), 1u);

    KeyEvent ctrlY = Key(Letter('Y'), kModCtrl);
    ASSERT_EQ(map.Find(ctrlY), KeyMap::kSingle);
    map.AddSequence(0, Letter('Y'), kModCtrl, Letter('Q'), false, 71, "chi");
    EXPECT_EQ(map.Find(ctrlY), KeyMap::kPrefixWaiting);
    // The same event finds the waiting prefix until its second key is set, and then the complete
    // sequence.
    ctrlY.SetSecondKey(Letter('Q'), false);
    EXPECT_EQ(map.Find(ctrlY), KeyMap::kPrefixComplete);
    // The flag of the second key must match as well: the sequence was added with false, so Q with
    // true finds nothing.
    ctrlY.SetSecondKey(Letter('Q'), true);
    EXPECT_EQ(map.Find(ctrlY), KeyMap::kNone);

    // A later map's entry goes before the default map's.
    map.AddBinding(1, kPageDown, 0, 7);
    std::vector<int> kinds;
    map.SetRunner([&](int kind, const std::string*, DocumentCommandTarget*) { kinds.push_back(kind); });
    // Only the entry of map 1 runs: the list holds 7 alone, without the default map's 40.
    map.Run(Key(kPageDown));
    EXPECT_EQ(kinds, std::vector<int>{7});
}

TEST(KeyMap, ShiftIsNotKeptForPunctuation)
{
    // The exclamation mark already implies Shift, so only Ctrl remains in the bits, while a letter
    // keeps its Shift.
    KeyEvent exclamation = Key(ForCharacter('!'), kModCtrl | kModShift);
    EXPECT_EQ(exclamation.ModifierBits(), kModCtrl);
    EXPECT_EQ(Key(Letter('A'), kModShift).ModifierBits(), kModShift);
}

}  // namespace
