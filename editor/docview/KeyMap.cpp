/*
 * Turns key events into editing commands, typed names and inserted characters. A map holds a
 * bucket of bindings for each key code, and the first binding in the bucket that matches an event
 * decides what happens; a binding either runs a command or waits for a second key. The handler
 * passes each event through the typing of a name with Ctrl held, then through a waiting two-key
 * sequence, then the map, and last plain character input. The waiting first key and the half-typed
 * name are kept between events, so events must arrive in the order they were typed.
 */
#include "KeyMap.h"

#include <QApplication>

#include <cstring>

#include "CommandKinds.h"
#include "CommandTarget.h"
#include "DocumentHost.h"
#include "EditCommand.h"
#include "MarkupText.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "texconv/TexText.h"

namespace keycode {

namespace {
// Codes 109 to 140 in order.
constexpr const char kPunctuation[] = "~`!@#$%^&*()_-+=|/\\{}[]:;'\"<>.,?";
}  // namespace

// The code is the first punctuation code plus the place in the table: '~' at 0 gives 109, '?' at
// 31 gives 140. Letters, digits and the space are not in the table and give 0.
std::uint32_t ForCharacter(char32_t character)
{
    // Zero is refused because strchr would find the table's closing null. Larger values are
    // refused because the cast would cut them down: 0x121 would become 0x21, the '!'.
    if (character == 0 || character > 0x7f) return 0;
    const char* at = std::strchr(kPunctuation, static_cast<char>(character));
    return at ? kFirstPunctuation + static_cast<std::uint32_t>(at - kPunctuation) : 0;
}

// The reverse of ForCharacter; the range is tested before the subtraction because the codes are
// unsigned. Other codes give 0.
char PunctuationCharacter(std::uint32_t code)
{
    return code >= kFirstPunctuation && code <= kLastPunctuation ? kPunctuation[code - kFirstPunctuation] : 0;
}

}  // namespace keycode

using namespace keycode;

// Both cases of a letter give the same key, as Shift is kept apart from it. A character without a
// key here, the space among them, gives 0.
std::uint32_t KeyOfCharacter(char32_t c)
{
    if (c >= 'a' && c <= 'z') return kLetterA + static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return kLetterA + static_cast<std::uint32_t>(c - 'A');
    if (c >= '0' && c <= '9') return kDigit0 + static_cast<std::uint32_t>(c - '0');
    return ForCharacter(c);
}

void KeyEvent::SetModifier(int which, bool on)
{
    const std::uint8_t value = on ? 1 : 0;
    // Numbers are 0 for Alt, 1 for Shift and 2 for Ctrl; others are ignored. A punctuation key
    // drops Shift because its code already says which character was typed: '"' and '\'' have
    // different codes. Bindings of punctuation keys must therefore be made without Shift.
    if (which == 0) alt = value;
    else if (which == 2) ctrl = value;
    else if (which == 1) shift = IsPunctuationKey() ? 0 : value;
}

bool KeyEvent::IsCharacterKey() const
{
    // The keys that may start or extend a typed name: space, the range from the first digit to the
    // last letter, '~' to '=' (109 to 124), and the quote, full stop and comma (134, 138, 139).
    // Brackets, slashes and the rest are left out, so with Ctrl they run their bindings even while
    // names can be typed.
    return key == kSpace || (key >= kDigit0 && key <= kLetterA + 25) || (key >= 109 && key <= 124) || key == 134 || key == 138 ||
           key == 139;
}

namespace {

// Text that is absent differs from text that is empty: the runner gets a null pointer for the
// first. The pointer leads into the binding's own string.
struct Command {
    int kind;
    std::optional<std::string> text;
    void Run(const KeyEvent& event, const KeyCommandRunner& run) const { run(kind, text ? &*text : nullptr, event.context); }
};

class SingleBinding : public KeyBinding {
public:
    SingleBinding(int mapId, int modifiers, Command command) : KeyBinding(mapId, modifiers), command_(std::move(command)) {}
    // Modifiers must be equal, not just included: a Ctrl binding does not answer to Ctrl+Shift.
    // The second key plays no part.
    bool Matches(const KeyEvent& event) const override { return event.ModifierBits() == Modifiers(); }
    bool IsPrefix() const override { return false; }
    bool Run(const KeyEvent& event, const KeyCommandRunner& run) const override
    {
        command_.Run(event, run);
        // Reports that a binding was found and run; the runner gives no result that could be
        // passed on.
        return true;
    }
    bool RunSecondKey(const KeyEvent& event, const KeyCommandRunner& run) const override { return Run(event, run); }

private:
    Command command_;
};

// One first key with all its second keys. It is a single entry in the bucket, and its nodes hold
// the commands.
class PrefixBinding : public KeyBinding {
public:
    using KeyBinding::KeyBinding;
    // New nodes go to the front and FindNode takes the first that fits, so adding a second key
    // again overrides the earlier command without removing it.
    void Add(std::uint32_t key, bool shifted, Command command) { nodes_.insert(nodes_.begin(), Node{key, shifted, std::move(command)}); }
    bool Matches(const KeyEvent& event) const override
    {
        // The first key alone matches, so the handler knows it has to wait. With an unknown second
        // key the binding does not match, and the search goes on to later entries of the bucket.
        return event.ModifierBits() == Modifiers() && (event.secondKey == 0 || FindNode(event));
    }
    bool IsPrefix() const override { return true; }
    // The first key alone waits for the second.
    bool Run(const KeyEvent& event, const KeyCommandRunner& run) const override { return event.secondKey == 0 || RunSecondKey(event, run); }
    bool RunSecondKey(const KeyEvent& event, const KeyCommandRunner& run) const override
    {
        const Node* node = FindNode(event);
        if (!node) return false;
        node->command.Run(event, run);
        return true;
    }

private:
    struct Node {
        std::uint32_t key;
        bool shifted;
        Command command;
    };
    const Node* FindNode(const KeyEvent& event) const
    {
        for (const Node& node : nodes_)
            if (node.key == event.secondKey && node.shifted == (event.secondShift != 0)) return &node;
        return nullptr;
    }
    std::vector<Node> nodes_;
};

Command MakeCommand(int kind, const char* text) { return Command{kind, text ? std::optional<std::string>(text) : std::nullopt}; }

// The runner a new map starts with: each key press builds its own command, and the argument is set
// only when the binding has text.
void RunEditCommand(int kind, const std::string* text, DocumentCommandTarget* context)
{
    EditCommand command(kind);
    if (text) command.SetArgument(TextString(text->c_str()));
    command.Execute(context);
}

}  // namespace

// One bucket for each key code below kCount, so a code is the index of its bucket.
KeyMap::KeyMap() : buckets_(kCount), runner_(RunEditCommand) { BuildDefault(); }

KeyMap::~KeyMap() = default;

// Does not check the key; both callers refuse codes from kCount up first.
void KeyMap::Insert(std::uint32_t key, std::unique_ptr<KeyBinding> entry)
{
    auto& bucket = buckets_[key];
    // Highest map id first; a new entry goes before the older ones of its id.
    auto at = bucket.begin();
    while (at != bucket.end() && (*at)->MapId() > entry->MapId()) ++at;
    // FirstMatch stops at the first entry that fits, so this order lets a higher map id override a
    // lower one, and a newer binding an older one of its map.
    bucket.insert(at, std::move(entry));
}

// A single binding and a prefix with the same map, key and modifiers exclude each other, so the
// prefix goes, with all its second keys. An earlier single binding stays in the bucket, hidden
// behind the new one.
void KeyMap::AddBinding(int mapId, std::uint32_t key, int modifiers, int kind, const char* text)
{
    if (key >= kCount) return;
    auto& bucket = buckets_[key];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if ((*it)->IsPrefix() && (*it)->MapId() == mapId && (*it)->Modifiers() == modifiers) {
            bucket.erase(it);
            // One erase is enough, since AddSequence extends an existing prefix instead of making
            // another. It also makes the iterator invalid, so the loop must end here.
            break;
        }
    }
    Insert(key, std::make_unique<SingleBinding>(mapId, modifiers, MakeCommand(kind, text)));
}

// The counterpart of AddBinding: single bindings with the same map, key and modifiers are removed,
// because they could otherwise hide the prefix.
void KeyMap::AddSequence(int mapId, std::uint32_t firstKey, int modifiers, std::uint32_t secondKey, bool secondShift, int kind,
                         const char* text)
{
    if (firstKey >= kCount) return;
    auto& bucket = buckets_[firstKey];
    PrefixBinding* prefix = nullptr;
    for (auto it = bucket.begin(); it != bucket.end();) {
        if ((*it)->MapId() == mapId && (*it)->Modifiers() == modifiers) {
            if ((*it)->IsPrefix()) {
                // The cast relies on IsPrefix being true for PrefixBinding alone. The pointer
                // stays good when later entries are erased, as the vector moves only the owning
                // pointers and not the bindings.
                prefix = static_cast<PrefixBinding*>(it->get());
            } else {
                it = bucket.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (!prefix) {
        auto made = std::make_unique<PrefixBinding>(mapId, modifiers);
        // The plain pointer has to be taken before the move, which leaves made empty.
        prefix = made.get();
        Insert(firstKey, std::move(made));
    }
    prefix->Add(secondKey, secondShift, MakeCommand(kind, text));
}

const KeyBinding* KeyMap::FirstMatch(const KeyEvent& event) const
{
    const std::uint32_t code = event.Code();
    if (code >= kCount) return nullptr;
    for (const auto& entry : buckets_[code])
        if (entry->Matches(event)) return entry.get();
    return nullptr;
}

// Looks up without running anything. A prefix that matches with a second key set has already found
// its node, so kPrefixComplete means Run will find a command.
KeyMap::Found KeyMap::Find(const KeyEvent& event) const
{
    const KeyBinding* entry = FirstMatch(event);
    if (!entry) return kNone;
    if (!entry->IsPrefix()) return kSingle;
    return event.secondKey == 0 ? kPrefixWaiting : kPrefixComplete;
}

// True for the first key of a sequence too, though no command has run by then.
bool KeyMap::Run(const KeyEvent& event) const
{
    const KeyBinding* entry = FirstMatch(event);
    return entry && entry->Run(event, runner_);
}

// Counts entries, not reachable keys: a prefix counts once whatever number of second keys it has,
// and hidden older bindings count as well.
std::size_t KeyMap::BindingCount() const
{
    std::size_t count = 0;
    for (const auto& bucket : buckets_) count += bucket.size();
    return count;
}

void KeyMap::BuildDefault()
{
    // Starts from empty buckets, so bindings added earlier are lost, in every map and not just the
    // default one.
    for (auto& bucket : buckets_) bucket.clear();
    const int id = MapId("LWZDEFAULT");
    constexpr int A = kModAlt, C = kModCtrl, S = kModShift;
    using namespace cmd;
    // Expects a capital, as it counts from 'A'. A small letter would give a code beyond the
    // letters.
    const auto letter = [](char c) { return kLetterA + static_cast<std::uint32_t>(c - 'A'); };
    const auto digit = [](int d) { return kDigit0 + static_cast<std::uint32_t>(d); };
    const auto punct = [](char c) { return ForCharacter(static_cast<unsigned char>(c)); };
    const auto fkey = [](int n) { return kF1 + static_cast<std::uint32_t>(n - 1); };
    struct Single {
        std::uint32_t key;
        int modifiers;
        int kind;
        const char* text;
    };
    // As modifiers must match exactly, a command that should also work with Shift held has two
    // rows, one for Ctrl and one for Ctrl+Shift. Punctuation rows have Ctrl alone because
    // SetModifier drops their Shift. Ctrl+G and Ctrl+S are missing on purpose of the order: they
    // become prefixes below, and AddSequence would remove a single binding made for them here.
    const Single singles[] = {
        {kEscape, 0, CmdRefreshView, nullptr},
        {kEscape, S, CmdRelayoutView, nullptr},
        {kPadMultiply, 0, CmdSendRequest51, nullptr},
        {fkey(1), 0, CmdSendRequest60, nullptr},
        {letter('A'), C, CmdSelectAll, nullptr},
        {letter('A'), C | S, CmdSelectAll, nullptr},
        {letter('O'), C, CmdFileOpen, nullptr},
        {letter('O'), C | S, CmdFileOpen, nullptr},
        {letter('P'), C, CmdFilePrint, nullptr},
        {letter('P'), C | S, CmdFilePrint, nullptr},
        {letter('Q'), C, CmdEditFind, nullptr},
        {letter('Q'), C | S, CmdEditFind, nullptr},
        {letter('W'), C, CmdEditReplace, nullptr},
        {letter('W'), C | S, CmdEditReplace, nullptr},
        {kSpace, 0, CmdInsertSmartSpace, nullptr},
        {kSpace, C, CmdInsertSpaceType2, nullptr},
        {kSpace, S, CmdInsertSpaceType1, nullptr},
        {kSpace, C | S, CmdInsertThickSpace, nullptr},
        {punct(','), C, CmdInsertThinSpace, nullptr},
        {kEnter, S, CmdInsertNewLine, nullptr},
        {fkey(5), C, CmdProperties, nullptr},
        {kEnter, 0, CmdSplit, nullptr},
        {letter('C'), C, CmdCopy, nullptr},
        {letter('C'), C | S, CmdCopy, nullptr},
        {kInsert, C, CmdCopy, nullptr},
        {letter('V'), C, CmdPaste, nullptr},
        {letter('V'), C | S, CmdPaste, nullptr},
        {kInsert, S, CmdPaste, nullptr},
        {letter('X'), C, CmdCut, nullptr},
        {letter('X'), C | S, CmdCut, nullptr},
        {kDelete, S, CmdCut, nullptr},
        {letter('Z'), C, CmdEditUndo, nullptr},
        {letter('Z'), C | S, CmdEditUndo, nullptr},
        {kBackspace, A, CmdEditUndo, nullptr},
        {kBackspace, 0, CmdDeleteLeft, nullptr},
        {kDelete, 0, CmdDeleteRight, nullptr},
        {kDelete, C, CmdDeleteNextStop, nullptr},
        {kBackspace, C, CmdDeletePreviousStop, nullptr},
        {kLeft, 0, CmdMoveLeft, nullptr},
        {kRight, 0, CmdMoveRight, nullptr},
        {kUp, 0, CmdMoveUp, nullptr},
        {kDown, 0, CmdMoveDown, nullptr},
        {kLeft, C, CmdMoveObjectLeft, nullptr},
        {kRight, C, CmdMoveObjectRight, nullptr},
        {fkey(11), C | A | S, CmdNextParagraph, nullptr},
        {fkey(12), C | A | S, CmdPreviousParagraph, nullptr},
        {kTab, S, CmdPreviousField, nullptr},
        {kTab, 0, CmdNextField, nullptr},
        {kHome, 0, CmdStartOfLine, nullptr},
        {kEnd, 0, CmdEndOfLine, nullptr},
        {kPageUp, 0, CmdPageUp, nullptr},
        {kPageDown, 0, CmdPageDown, nullptr},
        {kHome, C, CmdStartOfDocument, nullptr},
        {kEnd, C, CmdEndOfDocument, nullptr},
        {kLeft, S, CmdExtendLeft, nullptr},
        {kRight, S, CmdExtendRight, nullptr},
        {kUp, S, CmdExtendUp, nullptr},
        {kDown, S, CmdExtendDown, nullptr},
        {kLeft, C | S, CmdExtendObjectLeft, nullptr},
        {kRight, C | S, CmdExtendObjectRight, nullptr},
        {kHome, S, CmdExtendStartOfLine, nullptr},
        {kEnd, S, CmdExtendEndOfLine, nullptr},
        {kPageUp, S, CmdExtendPageUp, nullptr},
        {kPageDown, S, CmdExtendPageDown, nullptr},
        {kHome, C | S, CmdExtendStartOfDocument, nullptr},
        {kEnd, C | S, CmdExtendEndOfDocument, nullptr},
        {punct('\''), C, CmdAddAccentAcuteLeft, nullptr},
        {punct('"'), C, CmdAddAccentUmlauteLeft, nullptr},
        {punct('^'), C, CmdAddAccentCircumflexLeft, nullptr},
        {punct('`'), C, CmdAddAccentGraveLeft, nullptr},
        {punct('~'), C, CmdAddAccentTildeLeft, nullptr},
        {punct('-'), C, CmdAddAccentVectorLeft, nullptr},
        {punct('_'), C, CmdAddAccentBarLeft, nullptr},
        {punct('>'), C, CmdAddAccentVectorLeft, nullptr},
        {punct('.'), C, CmdAddAccentDotLeft, nullptr},
        {letter('N'), C, CmdNegate, nullptr},
        {letter('M'), C, CmdMathKey, nullptr},
        {letter('M'), C | S, CmdMathKey, nullptr},
        {letter('T'), C, CmdTextKey, nullptr},
        {letter('T'), C | S, CmdTextKey, nullptr},
        {kInsert, 0, CmdInsertKey, nullptr},
        {digit(7), C, CmdInsertSum, nullptr},
        {letter('D'), C, CmdInsertDisplay, nullptr},
        {letter('D'), C | S, CmdInsertDisplay, nullptr},
        {punct('/'), C, CmdInsertFraction, nullptr},
        {digit(1), C, CmdInsertFraction, nullptr},
        {letter('F'), C, CmdInsertFraction, nullptr},
        {letter('F'), C | S, CmdInsertFraction, nullptr},
        {digit(2), C, CmdInsertRadical, nullptr},
        {letter('R'), C, CmdInsertRadical, nullptr},
        {letter('R'), C | S, CmdInsertRadical, nullptr},
        {letter('H'), C, CmdInsertSuperscript, nullptr},
        {letter('H'), C | S, CmdInsertSuperscript, nullptr},
        {kUp, C, CmdInsertSuperscript, nullptr},
        {kPad0 + 8, C, CmdInsertSuperscript, nullptr},
        {digit(3), C, CmdInsertSuperscript, nullptr},
        {letter('L'), C, CmdInsertSubscript, nullptr},
        {letter('L'), C | S, CmdInsertSubscript, nullptr},
        {kDown, C, CmdInsertSubscript, nullptr},
        {kPad0 + 2, C, CmdInsertSubscript, nullptr},
        {digit(4), C, CmdInsertSubscript, nullptr},
        {digit(0), C, CmdInsertExpandingParens, nullptr},
        {digit(9), C, CmdInsertExpandingParens, nullptr},
        {punct('('), C, CmdInsertExpandingParens, nullptr},
        {punct(')'), C, CmdInsertExpandingParens, nullptr},
        {digit(6), C, CmdInsertExpandingBrackets, nullptr},
        {punct('['), C, CmdInsertExpandingBrackets, nullptr},
        {punct(']'), C, CmdInsertExpandingBrackets, nullptr},
        {digit(5), C, CmdInsertExpandingBraces, nullptr},
        {punct('{'), C, CmdInsertExpandingBraces, nullptr},
        {punct('}'), C, CmdInsertExpandingBraces, nullptr},
        {punct('|'), C, CmdInsertExpandingDoubleVerts, nullptr},
        {punct('\\'), C, CmdInsertExpandingVerts, nullptr},
        {punct('<'), C, CmdInsertExpandingAngles, nullptr},
        {letter('I'), C, CmdInsertIntegral, nullptr},
        {letter('I'), C | S, CmdInsertIntegral, nullptr},
        {digit(8), C, CmdInsertIntegral, nullptr},
        {kLeft, C | A, CmdGoBack, nullptr},
        {kRight, C | A, CmdGoForward, nullptr},
        {punct('?'), C, CmdComputeWithoutEngine, nullptr},
        {letter('E'), C, CmdEvaluate, nullptr},
        {letter('E'), C | S, CmdEvaluate, "1"},
        {letter('Y'), C, CmdSendMathString, nullptr},
        {punct('='), C, CmdNewDefinition, nullptr},
    };
    for (const Single& s : singles) AddBinding(id, s.key, s.modifiers, s.kind, s.text);

    // Function-key tag slots: the text is modifiers x 256 + (key number - 1).
    const auto slots = [&](int modifiers, int first, int last) {
        // Plain F2 gets the text "1" and plain F12 "11"; the modifiers times 256 keep the same key
        // with other modifiers apart.
        for (int n = first; n <= last; ++n) AddBinding(id, fkey(n), modifiers, CmdFKeyTag, std::to_string(modifiers * 256 + n - 1).c_str());
    };
    // The ranges step around keys bound in the table: F1, Ctrl+F5 and Ctrl+Alt+Shift with F11 and
    // F12. A slot made for one of those would go in front of the earlier binding and hide it. Some
    // others, such as F10 and Alt+F4, are left without any binding.
    slots(0, 2, 9);
    slots(0, 11, 12);
    slots(C, 1, 3);
    slots(C, 7, 12);
    slots(S, 2, 12);
    slots(A, 1, 3);
    slots(A, 5, 12);
    slots(C | S, 1, 12);
    slots(C | A, 1, 12);
    slots(A | S, 1, 12);
    slots(C | A | S, 1, 10);

    // The Shift here belongs to the second key; the modifiers of the first are given to
    // AddSequence.
    struct Second {
        std::uint32_t key;
        bool shifted;
        int kind;
        const char* text;
    };
    // Ctrl+G: Greek letters, the plain and the shifted letter.
    const struct {
        char letter;
        const char* plain;
        const char* shifted;
    } greek[] = {
        {'A', "alpha", nullptr},        {'B', "beta", nullptr},   {'C', "psi", "Psi"},        {'D', "delta", "Delta"},
        {'E', "varepsilon", "epsilon"}, {'F', "phi", "Phi"},      {'G', "gamma", "Gamma"},    {'H', "eta", nullptr},
        {'I', "iota", "digamma"},       {'J', "varphi", nullptr}, {'K', "kappa", "varkappa"}, {'L', "lambda", "Lambda"},
        {'M', "mu", nullptr},           {'N', "nu", nullptr},     {'P', "pi", "Pi"},          {'Q', "chi", nullptr},
        {'R', "rho", "varrho"},         {'S', "sigma", "Sigma"},  {'T', "tau", "varsigma"},   {'U', "upsilon", "Upsilon"},
        {'V', "varpi", nullptr},        {'W', "omega", "Omega"},  {'X', "xi", "Xi"},          {'Y', "theta", "Theta"},
        {'Z', "zeta", "vartheta"},
    };
    for (const auto& g : greek) {
        AddSequence(id, letter('G'), C, letter(g.letter), false, CmdInsertTeXChar, g.plain);
        // A letter without a shifted name gets no node for Shift, so Ctrl+G then Shift+B finds
        // nothing and the handler beeps.
        if (g.shifted) AddSequence(id, letter('G'), C, letter(g.letter), true, CmdInsertTeXChar, g.shifted);
    }
    // Ctrl+S: symbols.
    const Second symbols[] = {
        {letter('A'), false, CmdInsertTeXChar, "angle"},
        {letter('A'), true, CmdInsertTeXChar, "forall"},
        {letter('B'), false, CmdInsertTeXChar, "bullet"},
        {letter('C'), false, CmdInsertTeXChar, "subset"},
        {letter('C'), true, CmdInsertTeXChar, "cdot"},
        {letter('D'), false, CmdInsertTeXChar, "partial"},
        {letter('D'), true, CmdInsertTeXChar, "diamond"},
        {letter('E'), false, CmdInsertTeXChar, "in"},
        {letter('E'), true, CmdInsertTeXChar, "notin"},
        {letter('F'), false, CmdInsertFraction, nullptr},
        {letter('F'), true, CmdInsertFraction, nullptr},
        {letter('H'), false, CmdInsertSuperscript, nullptr},
        {letter('H'), true, CmdInsertSuperscript, nullptr},
        {letter('I'), false, CmdInsertIntegral, nullptr},
        {letter('I'), true, CmdInsertTeXChar, "infty"},
        {letter('L'), false, CmdInsertSubscript, nullptr},
        {letter('L'), true, CmdInsertSubscript, nullptr},
        {letter('M'), false, CmdInsertMatrix, nullptr},
        {letter('M'), true, CmdInsertMatrixUnsized, nullptr},
        {letter('N'), false, CmdInsertTeXChar, "nabla"},
        {letter('N'), true, CmdInsertTeXChar, "lnot"},
        {letter('O'), false, CmdInsertTeXChar, "emptyset"},
        {letter('P'), false, CmdInsertTeXChar, "prod"},
        {letter('P'), true, CmdInsertTeXChar, "wp"},
        {letter('R'), false, CmdInsertRadical, nullptr},
        {letter('R'), true, CmdInsertRadical, nullptr},
        {letter('S'), false, CmdInsertTeXChar, "sum"},
        {letter('S'), true, CmdInsertTeXChar, "bigoplus"},
        {letter('T'), false, CmdInsertTeXChar, "bigotimes"},
        {letter('T'), true, CmdInsertTeXChar, "bigotimes"},
        {letter('V'), false, CmdInsertTeXChar, "vee"},
        {letter('V'), true, CmdInsertTeXChar, "wedge"},
        {letter('W'), false, CmdInsertTeXChar, "approx"},
        {letter('W'), true, CmdInsertTeXChar, "aleph"},
        {letter('X'), false, CmdInsertTeXChar, "times"},
        {letter('X'), true, CmdInsertTeXChar, "div"},
        {letter('Z'), false, CmdInsertTeXChar, "exists"},
        {digit(1), false, CmdInsertTeXChar, "rightarrow"},
        {punct('!'), false, CmdInsertTeXChar, "Rightarrow"},
        {digit(2), false, CmdInsertTeXChar, "uparrow"},
        {punct('@'), false, CmdInsertTeXChar, "Uparrow"},
        {digit(3), false, CmdInsertTeXChar, "leftarrow"},
        {punct('#'), false, CmdInsertTeXChar, "Leftarrow"},
        {digit(4), false, CmdInsertTeXChar, "downarrow"},
        {punct('$'), false, CmdInsertTeXChar, "Downarrow"},
        {digit(5), false, CmdInsertTeXChar, "supseteq"},
        {punct('%'), false, CmdInsertTeXChar, "supset"},
        {digit(6), false, CmdInsertTeXChar, "cap"},
        {digit(7), false, CmdInsertTeXChar, "subseteq"},
        {punct('&'), false, CmdInsertTeXChar, "subset"},
        {digit(8), false, CmdInsertTeXChar, "cup"},
        {digit(9), false, CmdInsertExpandingParens, nullptr},
        {punct('('), false, CmdInsertExpandingParens, nullptr},
        {digit(0), false, CmdInsertExpandingParens, nullptr},
        {punct(')'), false, CmdInsertExpandingParens, nullptr},
        {punct('-'), false, CmdInsertTeXChar, "equiv"},
        {punct('_'), false, CmdInsertTeXChar, "cong"},
        {punct('='), false, CmdInsertTeXChar, "neq"},
        {punct('+'), false, CmdInsertTeXChar, "pm"},
        {punct('['), false, CmdInsertExpandingBrackets, nullptr},
        {punct(']'), false, CmdInsertExpandingBrackets, nullptr},
        {punct('{'), false, CmdInsertExpandingBraces, nullptr},
        {punct('}'), false, CmdInsertExpandingBraces, nullptr},
        {punct('.'), false, CmdInsertTeXChar, "cdot"},
        {punct('<'), false, CmdInsertTeXChar, "leq"},
        {punct('>'), false, CmdInsertTeXChar, "geq"},
        {punct('.'), false, CmdInsertTeXChar, "cdot"},
    };
    // Ctrl+S then A gives "angle", Ctrl+S then Shift+A "forall". Punctuation rows are unshifted,
    // as their code already tells '!' from '1'.
    for (const Second& s : symbols) AddSequence(id, letter('S'), C, s.key, s.shifted, s.kind, s.text);
}

// ---- The handler ------------------------------------------------------------------

namespace {

// The static inside the function is made at the first call, so it exists whenever the setter is
// called, even during start-up. It is empty until then.
std::function<bool(const std::string&, DocumentCommandTarget*)>& FragmentInserter()
{
    static std::function<bool(const std::string&, DocumentCommandTarget*)> inserter;
    return inserter;
}

constexpr int kFragmentSection = 629;
constexpr int kFragmentFolderKey = 630;
constexpr unsigned kTypedNamePrompt = 4045;

// A folder given by the caller wins over the one in the settings. Each failure returns false
// without a message, which lets EndTypedName go on to character names.
bool InsertFragmentByName(const std::string& name, const std::string& folder, DocumentCommandTarget* context)
{
    TextString where(folder.c_str());
    if (where.IsEmpty())
        if (CommandSettings* settings = GetCommandSettings()) settings->ReadText(kFragmentSection, kFragmentFolderKey, where);
    if (where.IsEmpty() || !FragmentInserter()) return false;
    FileSpec path;
    if (!FindFragmentFile(TextString(name.c_str()), FileSpec(where), path)) return false;
    return FragmentInserter()(path.GetText().c_str(), context);
}

}  // namespace

// Replaces the inserter for all handlers, as there is one for the program. An empty function makes
// the insertion of fragments by name return false.
void SetFragmentInserter(std::function<bool(const std::string& path, DocumentCommandTarget*)> inserter)
{
    FragmentInserter() = std::move(inserter);
}

// Fills in only the services the caller left empty. The handler calls them without a test, so each
// one must be set when this constructor ends.
KeyboardHandler::KeyboardHandler(KeyHandlerServices services) : services_(std::move(services))
{
    if (!services_.insertCharacterByName)
        services_.insertCharacterByName = [](const std::string& name, DocumentCommandTarget* context) {
            return InsertTexName(name.c_str(), context);
        };
    if (!services_.insertFragmentByName) services_.insertFragmentByName = InsertFragmentByName;
    if (!services_.beep) services_.beep = [] { QApplication::beep(); };
    if (!services_.status)
        services_.status = [](const std::string& text) {
            if (DocumentHost* host = GetDocumentHost()) host->SetStatusText(TextString(text.c_str()));
        };
    if (!services_.insertCharacter)
        services_.insertCharacter = [](char16_t character, DocumentCommandTarget* context) { InsertCharacter(character, context, 0); };
    statusPrefix_ = GetResText(kTypedNamePrompt).c_str();
}

// With no name typed it sends an empty text, which clears the prompt from the status line.
void KeyboardHandler::ShowName() { services_.status(typedName_.empty() ? std::string() : statusPrefix_ + typedName_); }

void KeyboardHandler::EndTypedName()
{
    // Copied first, because the typed name is cleared before anything runs and ShowName then
    // empties the status line.
    const std::string name = typedName_;
    typedName_.clear();
    ShowName();
    if (name.empty()) return;
    if (name.size() == 1) {
        // One character: the Ctrl binding of the key that started it.
        KeyEvent start = nameStart_;
        // Ctrl+C is thus held back as the name "c" and copies when Ctrl is released. If the key
        // starts a sequence, as Ctrl+S does, it is left pending and the next key completes it.
        if (map_.Find(start) == KeyMap::kPrefixWaiting) pending_ = start;
        else map_.Run(start);
        return;
    }
    // The target is the one the name was started in, not that of the event that ended it.
    DocumentCommandTarget* context = nameStart_.context;
    // A source that is switched off counts as not found, so the other one is tried.
    // characterNamesFirst decides which wins when both know the name; a name that neither knows is
    // dropped silently.
    const auto byCharacter = [&] { return useCharacterNames && services_.insertCharacterByName(name, context); };
    const auto byFragment = [&] { return useFragments && services_.insertFragmentByName(name, fragmentFolder, context); };
    if (characterNamesFirst) {
        if (!byCharacter()) byFragment();
    } else if (!byFragment()) {
        byCharacter();
    }
}

// Returns true when the event is settled, with used as the answer for the caller; false lets
// Dispatch treat the event as an ordinary key.
bool KeyboardHandler::TypedNameStep(const KeyEvent& event, bool& used)
{
    used = false;
    // This is Ctrl being released: the key is Ctrl and the modifier is already off. Without a name
    // there is nothing to end.
    if (event.key == kCtrl && !event.ctrl) {
        if (typedName_.empty()) return false;
        EndTypedName();
        used = true;
        return true;
    }
    if (typedName_.empty()) {
        if (event.ctrl && event.IsCharacterKey()) {
            // Keeps the whole event, since a name of one character is later run as this key. The
            // character itself is added further down, with those that follow it.
            nameStart_ = event;
            typedName_.clear();
            used = true;
        } else {
            return false;
        }
    } else if (!event.ctrl) {
        // Any other key without Ctrl cancels the name.
        typedName_.clear();
        // Settled but not used: Dispatch returns false, so the cancelling key does not run its
        // binding here.
        ShowName();
        return true;
    } else if (event.key == kBackspace) {
        // The name cannot be empty in this branch. Once its last character is gone, the next
        // character key starts a new name, and releasing Ctrl does nothing.
        typedName_.pop_back();
        ShowName();
        used = true;
        return true;
    } else if (!event.IsCharacterKey()) {
        // Other keys with Ctrl held run their bindings; the name waits.
        return false;
    }
    const std::uint32_t key = event.key;
    // Letters follow Shift, because names differ by case, as "psi" and "Psi" do. A key that yields
    // no character adds nothing but still counts as used.
    char c = 0;
    if (key >= kDigit0 && key < kDigit0 + 10) c = static_cast<char>('0' + (key - kDigit0));
    else if (key >= kLetterA && key < kLetterA + 26) c = static_cast<char>((event.shift ? 'A' : 'a') + (key - kLetterA));
    else if (key == kSpace) c = ' ';
    else c = PunctuationCharacter(key);
    if (c) typedName_ += c;
    used = true;
    ShowName();
    return true;
}

bool KeyboardHandler::Dispatch(const KeyEvent& event)
{
    // Events with Alt pass by the typing of names, so a name begun earlier stays as it is.
    if (typedNamesOn && !event.alt) {
        bool used = false;
        if (TypedNameStep(event, used)) return used;
    }
    if (pending_) {
        KeyEvent sequence = *pending_;
        // Cleared before the lookup, so a second key that fits nothing also ends the sequence and
        // the next key starts afresh.
        pending_.reset();
        const bool anyModifier = event.alt || event.ctrl || event.shift;
        // Only Shift of the second key counts, so Ctrl may still be held: Ctrl+S, Ctrl+A is the
        // same as Ctrl+S, A.
        sequence.SetSecondKey(event.Code(), anyModifier && event.shift);
        // The command goes to the target of the second key, which may differ from that of the
        // first.
        sequence.context = event.context;
        if (map_.Find(sequence) == KeyMap::kPrefixComplete) return map_.Run(sequence);
        // The unmatched key is not tried as a binding of its own.
        services_.beep();
        return false;
    }
    if (event.key != 0) {
        switch (map_.Find(event)) {
        case KeyMap::kSingle: return map_.Run(event);
        // Reported as used although nothing has run yet; the copy is completed by the next event.
        case KeyMap::kPrefixWaiting: pending_ = event; return true;
        default: return false;
        }
    }
    // Reached only by events without a key, as the switch returns in every case. A key that has no
    // binding inserts nothing here; its character needs an event with key 0.
    if (event.character && !event.alt && !event.ctrl) {
        services_.insertCharacter(event.character, event.context);
        return true;
    }
    return false;
}
