#include "KeyMap.h"

#include <QApplication>

#include <cstring>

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

std::uint32_t ForCharacter(char32_t character)
{
    if (character == 0 || character > 0x7f) return 0;
    const char* at = std::strchr(kPunctuation, static_cast<char>(character));
    return at ? kFirstPunctuation + static_cast<std::uint32_t>(at - kPunctuation) : 0;
}

char PunctuationCharacter(std::uint32_t code)
{
    return code >= kFirstPunctuation && code <= kLastPunctuation ? kPunctuation[code - kFirstPunctuation] : 0;
}

}  // namespace keycode

using namespace keycode;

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
    if (which == 0) alt = value;
    else if (which == 2) ctrl = value;
    else if (which == 1) shift = IsPunctuationKey() ? 0 : value;
}

bool KeyEvent::IsCharacterKey() const
{
    return key == kSpace || (key >= kDigit0 && key <= kLetterA + 25) || (key >= 109 && key <= 124) || key == 134 || key == 138 ||
           key == 139;
}

namespace {

struct Command {
    int kind;
    std::optional<std::string> text;
    void Run(const KeyEvent& event, const KeyCommandRunner& run) const { run(kind, text ? &*text : nullptr, event.context); }
};

class SingleBinding : public KeyBinding {
public:
    SingleBinding(int mapId, int modifiers, Command command) : KeyBinding(mapId, modifiers), command_(std::move(command)) {}
    bool Matches(const KeyEvent& event) const override { return event.ModifierBits() == Modifiers(); }
    bool IsPrefix() const override { return false; }
    bool Run(const KeyEvent& event, const KeyCommandRunner& run) const override
    {
        command_.Run(event, run);
        return true;
    }
    bool RunSecondKey(const KeyEvent& event, const KeyCommandRunner& run) const override { return Run(event, run); }

private:
    Command command_;
};

class PrefixBinding : public KeyBinding {
public:
    using KeyBinding::KeyBinding;
    void Add(std::uint32_t key, bool shifted, Command command) { nodes_.insert(nodes_.begin(), Node{key, shifted, std::move(command)}); }
    bool Matches(const KeyEvent& event) const override
    {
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

void RunEditCommand(int kind, const std::string* text, DocumentCommandTarget* context)
{
    EditCommand command(kind);
    if (text) command.SetArgument(TextString(text->c_str()));
    command.Execute(context);
}

}  // namespace

KeyMap::KeyMap() : buckets_(kCount), runner_(RunEditCommand) { BuildDefault(); }

KeyMap::~KeyMap() = default;

void KeyMap::Insert(std::uint32_t key, std::unique_ptr<KeyBinding> entry)
{
    auto& bucket = buckets_[key];
    // Highest map id first; a new entry goes before the older ones of its id.
    auto at = bucket.begin();
    while (at != bucket.end() && (*at)->MapId() > entry->MapId()) ++at;
    bucket.insert(at, std::move(entry));
}

void KeyMap::AddBinding(int mapId, std::uint32_t key, int modifiers, int kind, const char* text)
{
    if (key >= kCount) return;
    auto& bucket = buckets_[key];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if ((*it)->IsPrefix() && (*it)->MapId() == mapId && (*it)->Modifiers() == modifiers) {
            bucket.erase(it);
            break;
        }
    }
    Insert(key, std::make_unique<SingleBinding>(mapId, modifiers, MakeCommand(kind, text)));
}

void KeyMap::AddSequence(int mapId, std::uint32_t firstKey, int modifiers, std::uint32_t secondKey, bool secondShift, int kind,
                         const char* text)
{
    if (firstKey >= kCount) return;
    auto& bucket = buckets_[firstKey];
    PrefixBinding* prefix = nullptr;
    for (auto it = bucket.begin(); it != bucket.end();) {
        if ((*it)->MapId() == mapId && (*it)->Modifiers() == modifiers) {
            if ((*it)->IsPrefix()) {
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

KeyMap::Found KeyMap::Find(const KeyEvent& event) const
{
    const KeyBinding* entry = FirstMatch(event);
    if (!entry) return kNone;
    if (!entry->IsPrefix()) return kSingle;
    return event.secondKey == 0 ? kPrefixWaiting : kPrefixComplete;
}

bool KeyMap::Run(const KeyEvent& event) const
{
    const KeyBinding* entry = FirstMatch(event);
    return entry && entry->Run(event, runner_);
}

std::size_t KeyMap::BindingCount() const
{
    std::size_t count = 0;
    for (const auto& bucket : buckets_) count += bucket.size();
    return count;
}

void KeyMap::BuildDefault()
{
    for (auto& bucket : buckets_) bucket.clear();
    const int id = MapId("LWZDEFAULT");
    constexpr int A = kModAlt, C = kModCtrl, S = kModShift;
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
    const Single singles[] = {
        {kEscape, 0, 2, nullptr},
        {kEscape, S, 3, nullptr},
        {kPadMultiply, 0, 4, nullptr},
        {fkey(1), 0, 5, nullptr},
        {letter('A'), C, 214, nullptr},
        {letter('A'), C | S, 214, nullptr},
        {letter('O'), C, 209, nullptr},
        {letter('O'), C | S, 209, nullptr},
        {letter('P'), C, 212, nullptr},
        {letter('P'), C | S, 212, nullptr},
        {letter('Q'), C, 215, nullptr},
        {letter('Q'), C | S, 215, nullptr},
        {letter('W'), C, 216, nullptr},
        {letter('W'), C | S, 216, nullptr},
        {kSpace, 0, 7, nullptr},
        {kSpace, C, 12, nullptr},
        {kSpace, S, 11, nullptr},
        {kSpace, C | S, 9, nullptr},
        {punct(','), C, 8, nullptr},
        {kEnter, S, 15, nullptr},
        {fkey(5), C, 16, nullptr},
        {kEnter, 0, 17, nullptr},
        {letter('C'), C, 18, nullptr},
        {letter('C'), C | S, 18, nullptr},
        {kInsert, C, 18, nullptr},
        {letter('V'), C, 19, nullptr},
        {letter('V'), C | S, 19, nullptr},
        {kInsert, S, 19, nullptr},
        {letter('X'), C, 20, nullptr},
        {letter('X'), C | S, 20, nullptr},
        {kDelete, S, 20, nullptr},
        {letter('Z'), C, 21, nullptr},
        {letter('Z'), C | S, 21, nullptr},
        {kBackspace, A, 21, nullptr},
        {kBackspace, 0, 23, nullptr},
        {kDelete, 0, 22, nullptr},
        {kDelete, C, 24, nullptr},
        {kBackspace, C, 25, nullptr},
        {kLeft, 0, 26, nullptr},
        {kRight, 0, 27, nullptr},
        {kUp, 0, 28, nullptr},
        {kDown, 0, 29, nullptr},
        {kLeft, C, 30, nullptr},
        {kRight, C, 31, nullptr},
        {fkey(11), C | A | S, 33, nullptr},
        {fkey(12), C | A | S, 32, nullptr},
        {kTab, S, 35, nullptr},
        {kTab, 0, 36, nullptr},
        {kHome, 0, 37, nullptr},
        {kEnd, 0, 38, nullptr},
        {kPageUp, 0, 39, nullptr},
        {kPageDown, 0, 40, nullptr},
        {kHome, C, 41, nullptr},
        {kEnd, C, 42, nullptr},
        {kLeft, S, 43, nullptr},
        {kRight, S, 44, nullptr},
        {kUp, S, 45, nullptr},
        {kDown, S, 46, nullptr},
        {kLeft, C | S, 47, nullptr},
        {kRight, C | S, 48, nullptr},
        {kHome, S, 49, nullptr},
        {kEnd, S, 50, nullptr},
        {kPageUp, S, 51, nullptr},
        {kPageDown, S, 52, nullptr},
        {kHome, C | S, 53, nullptr},
        {kEnd, C | S, 54, nullptr},
        {punct('\''), C, 56, nullptr},
        {punct('"'), C, 57, nullptr},
        {punct('^'), C, 58, nullptr},
        {punct('`'), C, 59, nullptr},
        {punct('~'), C, 60, nullptr},
        {punct('-'), C, 62, nullptr},
        {punct('_'), C, 61, nullptr},
        {punct('>'), C, 62, nullptr},
        {punct('.'), C, 63, nullptr},
        {letter('N'), C, 55, nullptr},
        {letter('M'), C, 68, nullptr},
        {letter('M'), C | S, 68, nullptr},
        {letter('T'), C, 69, nullptr},
        {letter('T'), C | S, 69, nullptr},
        {kInsert, 0, 70, nullptr},
        {digit(7), C, 85, nullptr},
        {letter('D'), C, 72, nullptr},
        {letter('D'), C | S, 72, nullptr},
        {punct('/'), C, 75, nullptr},
        {digit(1), C, 75, nullptr},
        {letter('F'), C, 75, nullptr},
        {letter('F'), C | S, 75, nullptr},
        {digit(2), C, 76, nullptr},
        {letter('R'), C, 76, nullptr},
        {letter('R'), C | S, 76, nullptr},
        {letter('H'), C, 77, nullptr},
        {letter('H'), C | S, 77, nullptr},
        {kUp, C, 77, nullptr},
        {kPad0 + 8, C, 77, nullptr},
        {digit(3), C, 77, nullptr},
        {letter('L'), C, 78, nullptr},
        {letter('L'), C | S, 78, nullptr},
        {kDown, C, 78, nullptr},
        {kPad0 + 2, C, 78, nullptr},
        {digit(4), C, 78, nullptr},
        {digit(0), C, 79, nullptr},
        {digit(9), C, 79, nullptr},
        {punct('('), C, 79, nullptr},
        {punct(')'), C, 79, nullptr},
        {digit(6), C, 80, nullptr},
        {punct('['), C, 80, nullptr},
        {punct(']'), C, 80, nullptr},
        {digit(5), C, 81, nullptr},
        {punct('{'), C, 81, nullptr},
        {punct('}'), C, 81, nullptr},
        {punct('|'), C, 83, nullptr},
        {punct('\\'), C, 82, nullptr},
        {punct('<'), C, 84, nullptr},
        {letter('I'), C, 87, nullptr},
        {letter('I'), C | S, 87, nullptr},
        {digit(8), C, 87, nullptr},
        {kLeft, C | A, 203, nullptr},
        {kRight, C | A, 204, nullptr},
        {punct('?'), C, 91, nullptr},
        {letter('E'), C, 103, nullptr},
        {letter('E'), C | S, 103, "1"},
        {letter('Y'), C, 92, nullptr},
        {punct('='), C, 93, nullptr},
    };
    for (const Single& s : singles) AddBinding(id, s.key, s.modifiers, s.kind, s.text);

    // Function-key tag slots: the text is modifiers x 256 + (key number - 1).
    const auto slots = [&](int modifiers, int first, int last) {
        for (int n = first; n <= last; ++n) AddBinding(id, fkey(n), modifiers, 64, std::to_string(modifiers * 256 + n - 1).c_str());
    };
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
        AddSequence(id, letter('G'), C, letter(g.letter), false, 71, g.plain);
        if (g.shifted) AddSequence(id, letter('G'), C, letter(g.letter), true, 71, g.shifted);
    }
    // Ctrl+S: symbols.
    const Second symbols[] = {
        {letter('A'), false, 71, "angle"},    {letter('A'), true, 71, "forall"},     {letter('B'), false, 71, "bullet"},
        {letter('C'), false, 71, "subset"},   {letter('C'), true, 71, "cdot"},       {letter('D'), false, 71, "partial"},
        {letter('D'), true, 71, "diamond"},   {letter('E'), false, 71, "in"},        {letter('E'), true, 71, "notin"},
        {letter('F'), false, 75, nullptr},    {letter('F'), true, 75, nullptr},      {letter('H'), false, 77, nullptr},
        {letter('H'), true, 77, nullptr},     {letter('I'), false, 87, nullptr},     {letter('I'), true, 71, "infty"},
        {letter('L'), false, 78, nullptr},    {letter('L'), true, 78, nullptr},      {letter('M'), false, 73, nullptr},
        {letter('M'), true, 74, nullptr},     {letter('N'), false, 71, "nabla"},     {letter('N'), true, 71, "lnot"},
        {letter('O'), false, 71, "emptyset"}, {letter('P'), false, 71, "prod"},      {letter('P'), true, 71, "wp"},
        {letter('R'), false, 76, nullptr},    {letter('R'), true, 76, nullptr},      {letter('S'), false, 71, "sum"},
        {letter('S'), true, 71, "bigoplus"},  {letter('T'), false, 71, "bigotimes"}, {letter('T'), true, 71, "bigotimes"},
        {letter('V'), false, 71, "vee"},      {letter('V'), true, 71, "wedge"},      {letter('W'), false, 71, "approx"},
        {letter('W'), true, 71, "aleph"},     {letter('X'), false, 71, "times"},     {letter('X'), true, 71, "div"},
        {letter('Z'), false, 71, "exists"},   {digit(1), false, 71, "rightarrow"},   {punct('!'), false, 71, "Rightarrow"},
        {digit(2), false, 71, "uparrow"},     {punct('@'), false, 71, "Uparrow"},    {digit(3), false, 71, "leftarrow"},
        {punct('#'), false, 71, "Leftarrow"}, {digit(4), false, 71, "downarrow"},    {punct('$'), false, 71, "Downarrow"},
        {digit(5), false, 71, "supseteq"},    {punct('%'), false, 71, "supset"},     {digit(6), false, 71, "cap"},
        {digit(7), false, 71, "subseteq"},    {punct('&'), false, 71, "subset"},     {digit(8), false, 71, "cup"},
        {digit(9), false, 79, nullptr},       {punct('('), false, 79, nullptr},      {digit(0), false, 79, nullptr},
        {punct(')'), false, 79, nullptr},     {punct('-'), false, 71, "equiv"},      {punct('_'), false, 71, "cong"},
        {punct('='), false, 71, "neq"},       {punct('+'), false, 71, "pm"},         {punct('['), false, 80, nullptr},
        {punct(']'), false, 80, nullptr},     {punct('{'), false, 81, nullptr},      {punct('}'), false, 81, nullptr},
        {punct('.'), false, 71, "cdot"},      {punct('<'), false, 71, "leq"},        {punct('>'), false, 71, "geq"},
        {punct('.'), false, 71, "cdot"},
    };
    for (const Second& s : symbols) AddSequence(id, letter('S'), C, s.key, s.shifted, s.kind, s.text);
}

// ---- The handler ------------------------------------------------------------------

namespace {

std::function<bool(const std::string&, DocumentCommandTarget*)>& FragmentInserter()
{
    static std::function<bool(const std::string&, DocumentCommandTarget*)> inserter;
    return inserter;
}

constexpr int kFragmentSection = 629;
constexpr int kFragmentFolderKey = 630;
constexpr unsigned kTypedNamePrompt = 4045;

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

void SetFragmentInserter(std::function<bool(const std::string& path, DocumentCommandTarget*)> inserter)
{
    FragmentInserter() = std::move(inserter);
}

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

void KeyboardHandler::ShowName() { services_.status(typedName_.empty() ? std::string() : statusPrefix_ + typedName_); }

void KeyboardHandler::EndTypedName()
{
    const std::string name = typedName_;
    typedName_.clear();
    ShowName();
    if (name.empty()) return;
    if (name.size() == 1) {
        // One character: the Ctrl binding of the key that started it.
        KeyEvent start = nameStart_;
        if (map_.Find(start) == KeyMap::kPrefixWaiting) pending_ = start;
        else map_.Run(start);
        return;
    }
    DocumentCommandTarget* context = nameStart_.context;
    const auto byCharacter = [&] { return useCharacterNames && services_.insertCharacterByName(name, context); };
    const auto byFragment = [&] { return useFragments && services_.insertFragmentByName(name, fragmentFolder, context); };
    if (characterNamesFirst) {
        if (!byCharacter()) byFragment();
    } else if (!byFragment()) {
        byCharacter();
    }
}

bool KeyboardHandler::TypedNameStep(const KeyEvent& event, bool& used)
{
    used = false;
    if (event.key == kCtrl && !event.ctrl) {
        if (typedName_.empty()) return false;
        EndTypedName();
        used = true;
        return true;
    }
    if (typedName_.empty()) {
        if (event.ctrl && event.IsCharacterKey()) {
            nameStart_ = event;
            typedName_.clear();
            used = true;
        } else {
            return false;
        }
    } else if (!event.ctrl) {
        // Any other key without Ctrl cancels the name.
        typedName_.clear();
        ShowName();
        return true;
    } else if (event.key == kBackspace) {
        typedName_.pop_back();
        ShowName();
        used = true;
        return true;
    } else if (!event.IsCharacterKey()) {
        // Other keys with Ctrl held run their bindings; the name waits.
        return false;
    }
    const std::uint32_t key = event.key;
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
    if (typedNamesOn && !event.alt) {
        bool used = false;
        if (TypedNameStep(event, used)) return used;
    }
    if (pending_) {
        KeyEvent sequence = *pending_;
        pending_.reset();
        const bool anyModifier = event.alt || event.ctrl || event.shift;
        sequence.SetSecondKey(event.Code(), anyModifier && event.shift);
        sequence.context = event.context;
        if (map_.Find(sequence) == KeyMap::kPrefixComplete) return map_.Run(sequence);
        services_.beep();
        return false;
    }
    if (event.key != 0) {
        switch (map_.Find(event)) {
        case KeyMap::kSingle: return map_.Run(event);
        case KeyMap::kPrefixWaiting: pending_ = event; return true;
        default: return false;
        }
    }
    if (event.character && !event.alt && !event.ctrl) {
        services_.insertCharacter(event.character, event.context);
        return true;
    }
    return false;
}
