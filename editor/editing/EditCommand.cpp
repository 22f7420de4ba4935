#include "EditCommand.h"

#include "DefaultFrameRecord.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommandTarget.h"
#include "DocumentContext.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "OptionSlots.h"
#include "PositionRunners.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "TextRun.h"

// ---- Settings and limits ------------------------------------------------------------------------

CommandSettings::~CommandSettings() = default;

namespace {

CommandSettings* g_settings = nullptr;
int g_maxRows = 10;
int g_maxColumns = 10;

bool ReadSetting(int section, int key, std::int32_t& out) { return g_settings && g_settings->ReadInt(section, key, out); }

std::int32_t SettingOr(int section, int key, std::int32_t fallback)
{
    std::int32_t value = fallback;
    return ReadSetting(section, key, value) ? value : fallback;
}

void WriteSetting(int section, int key, std::int32_t value)
{
    if (g_settings) g_settings->WriteInt(section, key, value);
}

std::int32_t AppValue(int index)
{
    OptionSlots* slots = AppOptionSlots();
    return slots ? slots->Value(index) : 0;
}

int ToInt(const TextString& text) { return TextToInt(text.c_str()); }

// The real value of a text read as far as it goes (0 when it does not
// begin as a number).
double RealValue(const TextString& text) { return std::strtod(text.c_str(), nullptr); }

bool IsWhole(const TextString& text)
{
    const double value = RealValue(text);
    return std::trunc(value) == value;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

CommandSettings* GetCommandSettings() { return g_settings; }
void SetCommandSettings(CommandSettings* settings) { g_settings = settings; }

void SetMatrixLimits(int rows, int columns)
{
    g_maxRows = rows;
    g_maxColumns = columns;
}

// ---- Dimensions and the default frame record ----------------------------------------------------

namespace {

int TwipsPerUnit(int units)
{
    switch (units) {
    case 1: return 1440;
    case 2: return 567;
    case 3: return 240;
    case 4: return 20;
    default: return 1;
    }
}

}  // namespace

std::int32_t DimensionTextToTwips(const char* text, int units)
{
    if (!text) return 0;
    const double value = std::strtod(text, nullptr) * TwipsPerUnit(units);
    if (value >= 31681.0) return 31681;
    return static_cast<std::int32_t>(std::lround(value));
}

TextString TwipsToDimensionText(std::int32_t twips, int units)
{
    static const char* const names[] = {"", "in", "cm", "pc", "pt"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f%s", static_cast<double>(twips) / TwipsPerUnit(units),
                  units >= 1 && units <= 4 ? names[units] : "");
    return TextString(buffer);
}


// ---- Shared operations --------------------------------------------------------------------------

EditCommandImpl::~EditCommandImpl() = default;

bool DispatchRequest(EngineRequest& request) { return RouteRequest(request, false); }

bool InsertCharacter(char16_t code, DocumentCommandTarget* context, std::uint32_t flag)
{
    EngineRequest request(context);
    if (!CharRequest(request, code, flag)) return false;
    DispatchRequest(request);
    return true;
}

namespace {

// A LIST node that read the expression (handed over with the request).
std::unique_ptr<ListNode> ListFromText(const TextString& text)
{
    auto list = std::make_unique<ListNode>(27, 0);
    if (text.GetLength() > 0) {
        TextRun scanner(text.c_str(), text.GetLength(), ActiveTagProperties());
        list->ReadContent(nullptr, 1, &scanner);
    }
    return list;
}

// A detached paragraph context that took the text.
std::unique_ptr<DocumentContext> ContextFromText(const TextString& text)
{
    auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, nullptr);
    ByteBuffer buffer;
    buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
    context->LoadContent(1, &buffer, 0, buffer.GetLength(), nullptr);
    return context;
}

bool EngineIsMaple() { return EngineManager::Instance().EngineKind() == 1; }

// Plots (169) are not among them: the plot frame is made by either engine
// that plots, and another engine is told that it cannot.
bool NeedsMaple(int kind) { return kind == 90 || (kind >= 106 && kind <= 126) || kind == 135; }

struct Fill {
    int slot;
    std::int32_t value;
};

void Send(std::int32_t code, DocumentCommandTarget* context, std::initializer_list<Fill> ints)
{
    EngineRequest request(code, context);
    for (const Fill& fill : ints) request.SetInteger(fill.slot, fill.value);
    DispatchRequest(request);
}

// ---- Id tables of the computation kinds ---------------------------------------------------------

// The flag family (code 128 with int 8 from the text).
std::int32_t FlagFamilyId(int kind)
{
    switch (kind) {
    case 103: return 20001;
    case 104: return 20002;
    case 105: return 20003;
    case 106: return 20051;
    case 107: return 20052;
    case 108: return 20053;
    case 109: return 20055;
    case 110: return 20071;
    case 114: return 20019;
    case 115: return 20021;
    case 116: return 20022;
    case 117: return 20024;
    case 118: return 20014;
    case 119: return 20028;
    case 121: return 20033;
    case 122: return 20015;
    case 123: return 20039;
    case 124: return 20041;
    case 127: return 20005;
    case 128: return 20004;
    case 129: return 20006;
    case 132: return 20072;
    case 133: return 20078;
    case 136: return 20010;
    case 137: return 20035;
    case 139: return 20020;
    case 140: return 20016;
    case 141: return 20012;
    case 142: return 20013;
    case 144: return 20025;
    case 145: return 20027;
    case 146: return 20031;
    case 147: return 20032;
    case 148: return 20034;
    case 149: return 20048;
    case 150: return 20029;
    case 152: return 20038;
    case 153: return 20040;
    case 154: return 20036;
    case 155: return 20045;
    case 156: return 20044;
    case 157: return 20017;
    case 193: return 20141;
    case 196: return 20143;
    case 198: return 20104;
    case 199: return 20105;
    case 200: return 20106;
    case 201: return 20107;
    case 202: return 20108;
    default: return 0;
    }
}

// Kinds with an optional expression: the code with a text, and the id.
bool OptionalExpression(int kind, std::int32_t& code, std::int32_t& id)
{
    switch (kind) {
    case 111:
        code = 146;
        id = 20074;
        return true;
    case 112:
        code = 146;
        id = 20076;
        return true;
    case 120:
        code = 145;
        id = 20030;
        return true;
    case 131:
        code = 143;
        id = 20070;
        return true;
    case 134:
        code = 146;
        id = 20073;
        return true;
    case 135:
        code = 146;
        id = 20075;
        return true;
    case 138:
        code = 145;
        id = 20037;
        return true;
    case 158:
        code = 145;
        id = 20068;
        return true;
    case 159:
        code = 145;
        id = 20065;
        return true;
    case 161:
        code = 145;
        id = 20064;
        return true;
    case 163:
        code = 145;
        id = 20066;
        return true;
    default: return false;
    }
}

// Kinds with an expression always.
bool AlwaysExpression(int kind, std::int32_t& code, std::int32_t& id)
{
    switch (kind) {
    case 160:
        code = 145;
        id = 20067;
        return true;
    case 184:
        code = 137;
        id = 20101;
        return true;
    case 185:
        code = 134;
        id = 20090;
        return true;
    case 186:
        code = 133;
        id = 20091;
        return true;
    case 188:
        code = 128;
        id = 20136;
        return true;
    case 189:
        code = 128;
        id = 20137;
        return true;
    case 190:
        code = 128;
        id = 20138;
        return true;
    case 191:
        code = 128;
        id = 20139;
        return true;
    case 192:
        code = 128;
        id = 20140;
        return true;
    case 194:
        code = 128;
        id = 20144;
        return true;
    case 195:
        code = 128;
        id = 20142;
        return true;
    default: return false;
    }
}

// Plain computation kinds: code and integer slots.
bool PlainComputation(int kind, DocumentCommandTarget* context)
{
    switch (kind) {
    case 91: Send(126, context, {{4, 20181}, {0, 1}, {2, 1}}); return true;
    case 92: Send(126, context, {{4, 20000}, {0, 1}, {2, 1}, {8, 0}}); return true;
    case 93: Send(128, context, {{4, 20082}}); return true;
    case 94: Send(128, context, {{4, 20083}}); return true;
    case 95: Send(148, context, {{4, 20086}}); return true;
    case 99: Send(140, context, {{4, 20082}}); return true;
    case 113: Send(128, context, {{4, 20069}}); return true;
    case 130: Send(149, context, {{4, 20087}}); return true;
    case 174: Send(128, context, {{4, 20111}}); return true;
    case 175: Send(128, context, {{4, 20112}}); return true;
    case 176: Send(128, context, {{4, 20113}}); return true;
    case 177: Send(128, context, {{4, 20109}}); return true;
    case 178: Send(128, context, {{4, 20110}}); return true;
    case 179: Send(128, context, {{4, 20121}}); return true;
    case 180: Send(128, context, {{4, 20120}}); return true;
    case 181: Send(128, context, {{4, 20122}}); return true;
    default: return false;
    }
}

// ---- The kinds ----------------------------------------------------------------------------------

class KindCommand : public EditCommandImpl {
public:
    explicit KindCommand(int kind) : kind_(kind)
    {
        if (kind == 34) number_ = 1;
        if (kind == 73) {
            for (int key = 1077; key <= 1081; ++key)
                defaults_.emplace_back(std::to_string(SettingOr(1076, key, key <= 1078 ? 2 : 0)).c_str());
            list_ = &defaults_;
        }
        if (kind == 90) {
            // Each value is read where Execute writes it, so that a value
            // set is the one the next query reports.
            const int sections[7] = {980, 953, 953, 980, 980, 980, 980};
            const int keys[7] = {981, 955, 956, 982, 983, 984, 985};
            for (int i = 0; i < 7; ++i) engineValues_[i] = SettingOr(sections[i], keys[i], 0);
        }
        if (kind >= 164 && kind <= 168) {
            frame_.Load();
            if (kind == 165) cached_ = frame_.Unit() - 4151;
            if (kind == 166) cached_ = frame_.Flags();
            if (kind == 167 || kind == 168) cached_ = frame_.Placement();
        }
    }

    void Execute(DocumentCommandTarget* context) override;
    bool SetWordArgument(std::uint32_t value) override
    {
        if (kind_ != 34) return false;
        number_ = static_cast<std::int32_t>(value);
        return true;
    }
    bool SetArgument(const TextString& text) override;
    bool SetArguments(const std::vector<TextString>* list) override;
    void SetCommandId(std::int32_t value) override
    {
        if (kind_ == 169) number_ = value;
    }
    TextString GetIndexedValue(DocumentCommandTarget* context, int index) override;
    TextString GetValue(DocumentCommandTarget* context) override;

private:
    const TextString& Entry(int index) const
    {
        static const TextString empty;
        return list_ && index < static_cast<int>(list_->size()) ? (*list_)[static_cast<std::size_t>(index)] : empty;
    }
    bool ListSize(std::size_t size) const { return list_ && list_->size() >= size; }
    bool CheckList();
    void ExecuteEditing(DocumentCommandTarget* context);
    void ExecuteComputation(DocumentCommandTarget* context);
    void ExecuteSettings(DocumentCommandTarget* context);
    void RunKind(int kind, DocumentCommandTarget* context)
    {
        EditCommand other(kind);
        other.Execute(context);
        other.Release();
    }

    int kind_;
    std::uint16_t character_ = 0;
    std::int32_t number_ = 0;
    TextString text_;
    const std::vector<TextString>* list_ = nullptr;
    std::vector<TextString> defaults_;
    std::int32_t engineValues_[7] = {};
    DefaultFrameSettings frame_;
    std::int32_t cached_ = 0;
};

bool KindCommand::SetArgument(const TextString& text)
{
    switch (kind_) {
    case 1:
        if (text.GetLength() > 0) character_ = static_cast<std::uint16_t>(ToInt(text));
        return true;
    case 205: number_ = ToInt(text); return true;
    case 151: text_ = text; return InRange(ToInt(text), 1, 50);
    case 164: text_ = text; return InRange(ToInt(text), 1, 4);
    case 166: text_ = text; return InRange(ToInt(text), 0, 3);
    case 167:
    case 168: text_ = text; return InRange(ToInt(text), 0, 2);
    case 171: text_ = text; return IsNumberText(text.c_str());
    case 64:
    case 71:
    case 72:
    case 75:
    case 76:
    case 85:
    case 86:
    case 87:
    case 96:
    case 97:
    case 98:
    case 100:
    case 101:
    case 102: text_ = text; return true;
    default: break;
    }
    std::int32_t code = 0, id = 0;
    if (FlagFamilyId(kind_) || OptionalExpression(kind_, code, id) || AlwaysExpression(kind_, code, id) || kind_ == 197) {
        text_ = text;
        return true;
    }
    return false;
}

bool KindCommand::SetArguments(const std::vector<TextString>* list)
{
    switch (kind_) {
    case 73:
    case 74:
    case 90:
    case 125:
    case 126:
    case 143:
    case 165:
    case 170:
    case 172:
    case 173:
    case 182:
    case 183:
    case 187: list_ = list; return CheckList();
    default: return false;
    }
}

bool KindCommand::CheckList()
{
    if (!list_) return false;
    auto i = [this](int index) { return ToInt(Entry(index)); };
    switch (kind_) {
    case 73:
    case 74:
        return ListSize(5) && InRange(i(0), 1, g_maxRows) && InRange(i(1), 1, g_maxColumns) && InRange(i(2), 0, 3) && InRange(i(3), 0, 3) &&
               InRange(i(4), 0, 5);
    case 90: {
        if (!ListSize(2)) return false;
        const int value = i(1);
        switch (i(0)) {
        case 1: return InRange(value, 1, 1000);
        case 2:
        case 3: return InRange(value, 1, 1000) && value <= engineValues_[0];
        case 4: return InRange(value, 1, 100);
        case 5: return InRange(value, 0, 3);
        default: return false;
        }
    }
    case 125:
        return ListSize(4) && InRange(i(0), 0, 2) && InRange(i(1), 1, 1000) && (i(0) != 1 || (i(1) & 1)) &&
               IsNumberText(Entry(2).c_str()) && IsNumberText(Entry(3).c_str()) && RealValue(Entry(3)) >= RealValue(Entry(2));
    case 126: return ListSize(2) && InRange(i(0), 0, 2) && InRange(i(1), 1, 1000) && (i(0) != 1 || (i(1) & 1));
    case 143: return ListSize(4) && InRange(i(0), 1, g_maxRows) && InRange(i(1), 1, g_maxColumns) && InRange(i(2), 0, 5);
    case 165: {
        if (!ListSize(2) || (Entry(0).GetLength() == 0 && Entry(1).GetLength() == 0)) return false;
        for (int k = 0; k < 2; ++k) {
            if (Entry(k).GetLength() == 0) continue;
            if (!IsNumberText(Entry(k).c_str())) return false;
            const std::int32_t twips = DimensionTextToTwips(Entry(k).c_str(), cached_);
            if (twips < 20 || twips > 31680) return false;
        }
        return true;
    }
    case 170: {
        if (!ListSize(4) || !InRange(i(0), 1, 1000) || !InRange(i(1), 0, 11) || !IsNumberText(Entry(2).c_str())) return false;
        const int distribution = i(1);
        const bool secondEmpty = distribution == 3 || distribution == 4 || distribution == 8 || distribution == 9;
        if (secondEmpty ? Entry(3).GetLength() != 0 : !IsNumberText(Entry(3).c_str())) return false;
        const double p1 = RealValue(Entry(2)), p2 = RealValue(Entry(3));
        switch (distribution) {
        case 0:
        case 6:
        case 11: return p1 > 0 && p2 > 0;
        case 1: return IsWhole(Entry(2)) && p1 >= 0 && p2 >= 0 && p2 <= 1;
        case 2:
        case 7: return p2 > 0;
        case 3: return p1 > 0;
        case 4: return true;
        case 5: return IsWhole(Entry(2)) && IsWhole(Entry(3)) && p1 > 0 && p2 > 0;
        case 8:
        case 9: return IsWhole(Entry(2)) && p1 > 0;
        case 10: return p2 > p1;
        default: return false;
        }
    }
    case 172: return ListSize(2) && InRange(i(0), 1, 1000) && (IsNumberText(Entry(1).c_str()) || Entry(1) == "M");
    case 173: return ListSize(3) && InRange(i(0), 1, 1000) && (Entry(1) == "0" || Entry(1) == "1") && InRange(i(2), 0, 2);
    case 182: return ListSize(2) && InRange(i(0), 1, 999);
    case 183: return ListSize(3) && InRange(i(0), 1, 1000) && IsNumberText(Entry(1).c_str());
    case 187: return true;
    default: return false;
    }
}

void KindCommand::Execute(DocumentCommandTarget* context)
{
    if (NeedsMaple(kind_) && !EngineIsMaple()) return;
    if ((kind_ >= 1 && kind_ <= 87) || kind_ >= 203) ExecuteEditing(context);
    else if (kind_ == 90 || (kind_ >= 96 && kind_ <= 102 && kind_ != 99) || (kind_ >= 164 && kind_ <= 168)) ExecuteSettings(context);
    else ExecuteComputation(context);
}

void KindCommand::ExecuteEditing(DocumentCommandTarget* context)
{
    const int k = kind_;
    auto spaceKind = [](int kind) {
        switch (kind) {
        case 6: return 0;
        case 8: return 5;
        case 9: return 6;
        case 10: return 3;
        case 11: return 1;
        case 12: return 2;
        default: return 39;
        }
    };
    switch (k) {
    case 1: InsertCharacter(static_cast<char16_t>(character_), context, 0); return;
    case 2: Send(49, context, {{0, 1}}); return;
    case 3: Send(49, context, {}); return;
    case 4: Send(51, context, {}); return;
    case 5: Send(60, context, {}); return;
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 15: {
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(10, 1));
        request.SetInteger(1, spaceKind(k));
        DispatchRequest(request);
        return;
    }
    case 7: {
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(10, 1));
        request.SetInteger(1, 0);
        const std::int32_t s = SettingOr(904, 914, 0);
        const bool toggle = SettingOr(904, 915, 0) == 1;
        const bool math = AppValue(0) != 0;
        EngineRequest query(48, context);
        query.SetInteger(0, 1);
        RouteRequest(query, false);
        std::int32_t objectKind = 0, subKind = 0;
        query.GetInteger(0, objectKind);
        query.GetInteger(1, subKind);
        if (objectKind == 10 && subKind <= 6) {
            request.ClearAll();
            if (toggle) {
                request.SetCode(30);
                request.SetInteger(0, math ? 1 : 2);
            } else {
                request.SetCode(92);
                request.SetInteger(0, 3);
            }
        } else if (math && s > 0) {
            request.SetInteger(2, s);
        }
        DispatchRequest(request);
        return;
    }
    case 16: Send(45, context, {}); return;
    case 17: {
        EngineRequest split(26, context);
        if (DispatchRequest(split)) return;
        if (context && context->IsDocumentBusy()) {
            Send(121, context, {});
            return;
        }
        Send(92, context, {{0, 5}});
        split.SetCode(26);
        DispatchRequest(split);
        return;
    }
    case 18: Send(41, context, {}); return;
    case 19: {
        const int best = GetEditClipboard().BestType();
        if (best == 1) {
            // A picture from another program: a new frame showing it.
            const TextString picture = GetEditClipboard().PastePicture();
            if (picture.IsEmpty()) return;
            EngineRequest frame(11, context);
            frame.SetPair(0, IdPair(17, 1));
            frame.SetTextString(8, picture);
            DispatchRequest(frame);
        } else if (best != 0) {
            Send(18, context, {{1, context ? (context->DocumentKind() & 1) : 0}});
        }
        return;
    }
    case 20: Send(3, context, {}); return;
    case 21: Send(12, context, {}); return;
    case 22: Send(6, context, {}); return;
    case 23: Send(8, context, {}); return;
    case 24: Send(7, context, {}); return;
    case 25: Send(9, context, {}); return;
    case 26: Send(32, context, {}); return;
    case 27: Send(31, context, {}); return;
    case 28: Send(33, context, {}); return;
    case 29: Send(34, context, {}); return;
    case 30: Send(37, context, {}); return;
    case 31: Send(38, context, {}); return;
    case 32:
    case 33:
    case 34: {
        EngineRequest request(52, context);
        request.SetInteger(0, k == 34 ? 0 : 1);
        request.SetWord(1, k == 34 ? static_cast<std::uint32_t>(number_) : 1u);
        if (k != 34) request.SetInteger(2, k == 33 ? 1 : 0);
        DispatchRequest(request);
        return;
    }
    case 35: Send(44, context, {}); return;
    case 36: {
        EngineRequest request(43, context);
        if (!DispatchRequest(request) && !(context && context->IsDocumentBusy())) {
            request.SetCode(92);
            request.SetInteger(0, 4);
            DispatchRequest(request);
        }
        return;
    }
    case 37: Send(35, context, {}); return;
    case 38: Send(36, context, {}); return;
    case 39: Send(106, context, {{0, 0}, {1, 0}}); return;
    case 40: Send(106, context, {{0, 1}, {1, 0}}); return;
    case 51: Send(106, context, {{0, 0}, {1, 1}}); return;
    case 52: Send(106, context, {{0, 1}, {1, 1}}); return;
    case 41: Send(67, context, {{0, 1}}); return;
    case 42: Send(67, context, {{0, 2}}); return;
    case 53: Send(67, context, {{0, 65537}}); return;
    case 54: Send(67, context, {{0, 65538}}); return;
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 48:
    case 49:
    case 50: {
        static const int movements[] = {1, 2, 3, 6, 11, 12, 9, 10};
        Send(39, context, {{0, movements[k - 43]}});
        return;
    }
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63: {
        static const char16_t marks[] = {0x338, 0x301, 0x308, 0x302, 0x300, 0x303, 0x304, 0x20D7, 0x307};
        EngineRequest request(14, context);
        request.SetPair(0, IdPair(0, 0));
        const char16_t text[2] = {0, marks[k - 55]};
        request.SetWideString(1, text, 2);
        request.SetInteger(2, 2);
        DispatchRequest(request);
        return;
    }
    case 64:
        if (text_.GetLength() > 0) Send(13, context, {{0, ToInt(text_)}});
        return;
    case 65: Send(30, context, {{0, AppValue(0) != 0 ? 1 : 2}}); return;
    case 66: Send(30, context, {{0, 2}}); return;
    case 67: Send(30, context, {{0, 1}}); return;
    case 68: {
        std::int32_t value = 1;
        ReadSetting(904, 905, value);
        if (value == 2) RunKind(66, context);
        else if (value == 1) RunKind(65, context);
        return;
    }
    case 69: {
        std::int32_t value = 1;
        ReadSetting(904, 906, value);
        if (value == 3) RunKind(67, context);
        else if (value == 1) RunKind(65, context);
        return;
    }
    case 70: {
        std::int32_t value = 3;
        ReadSetting(904, 907, value);
        if (value == 1) RunKind(65, context);
        else if (value == 2) RunKind(19, context);
        else if (value == 3) RunKind(36, context);
        return;
    }
    case 71: InsertTexName(text_.c_str(), context); return;
    case 72: {
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(14, 1));
        request.SetInteger(1, 6);
        DispatchRequest(request);
        return;
    }
    case 73:
    case 74: {
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(2, 1));
        if (list_) {
            request.SetInteger(1, ToInt(Entry(0)));
            request.SetInteger(2, ToInt(Entry(1)));
            request.SetInteger(3, ToInt(Entry(2)) + 1);
            request.SetInteger(4, ToInt(Entry(3)) + 1);
            request.SetInteger(5, ToInt(Entry(4)));
        }
        DispatchRequest(request);
        return;
    }
    case 75: {
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(3, 1));
        request.SetInteger(1, SettingOr(1062, 1063, 1));
        request.SetInteger(2, SettingOr(1062, 1064, 0));
        DispatchRequest(request);
        return;
    }
    case 76: {
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(5, 1));
        request.SetInteger(1, SettingOr(1067, 1068, 0));
        DispatchRequest(request);
        return;
    }
    case 77:
    case 78: {
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(k == 77 ? 1 : 0, 1));
        DispatchRequest(request);
        return;
    }
    case 79:
    case 80:
    case 81:
    case 82:
    case 83:
    case 84: {
        static const std::int32_t left[] = {0xE080, 0xE081, 0xE082, 0xE086, 0xE087, 0xE083};
        static const std::int32_t right[] = {0xE096, 0xE095, 0xE094, 0xE086, 0xE087, 0xE093};
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(4, 1));
        request.SetInteger(1, left[k - 79]);
        request.SetInteger(2, right[k - 79]);
        DispatchRequest(request);
        return;
    }
    case 85:
    case 86:
    case 87: {
        static const std::int32_t symbols[] = {0x2211, 0x220F, 0x222B};
        EngineRequest request(11, context);
        request.SetPair(0, IdPair(6, 1));
        request.SetInteger(1, symbols[k - 85]);
        if (k == 87) {
            request.SetInteger(2, 0);
            request.SetInteger(3, 0);
        }
        DispatchRequest(request);
        return;
    }
    case 203: Send(55, context, {{0, 1}}); return;
    case 204: Send(55, context, {{0, 0}}); return;
    case 205:
    case 206:
    case 207: {
        const int mask = k == 205 ? 4 : k == 206 ? 2 : 1;
        if ((AppValue(6) & mask) == 0) return;
        Send(54, context, {{0, k - 205}, {1, k == 205 ? number_ : AppValue(5)}});
        return;
    }
    default:
        if (k >= 208 && k <= 217) {
            static const std::int32_t codes[] = {168, 169, 170, 173, 171, 172, 174, 175, 176, 177};
            Send(codes[k - 208], context, {});
        }
        return;
    }
}

void KindCommand::ExecuteComputation(DocumentCommandTarget* context)
{
    const int k = kind_;
    if (PlainComputation(k, context)) return;
    if (const std::int32_t id = FlagFamilyId(k)) {
        const int number = ToInt(text_);
        const bool itself = k == 129 || k == 139 || k == 141;
        Send(128, context, {{4, id}, {8, itself ? number : (number != 0 ? 1 : 0)}});
        return;
    }
    std::int32_t code = 0, id = 0;
    if (OptionalExpression(k, code, id)) {
        if (text_.GetLength() == 0) {
            Send(128, context, {{4, id}});
            return;
        }
        EngineRequest request(code, context);
        request.SetInteger(4, id);
        request.SetOwnedPointer(6, ListFromText(text_));
        DispatchRequest(request);
        return;
    }
    if (AlwaysExpression(k, code, id)) {
        EngineRequest request(code, context);
        request.SetInteger(4, id);
        request.SetOwnedPointer(6, ListFromText(text_));
        DispatchRequest(request);
        return;
    }
    switch (k) {
    case 197: {
        EngineRequest request(138, context);
        request.SetInteger(4, 20145);
        request.SetOwnedPointer(3, ContextFromText(text_));
        DispatchRequest(request);
        return;
    }
    case 151: Send(130, context, {{4, 20047}, {5, ToInt(text_)}}); return;
    case 171: {
        EngineRequest request(112, context);
        request.SetTextString(6, text_);
        DispatchRequest(request);
        return;
    }
    case 169: Send(127, context, {{4, number_}}); return;
    default: break;
    }
    // The argument-list kinds send nothing before SetArguments.
    if (!list_) return;
    auto i = [this](int index) { return ToInt(Entry(index)); };
    switch (k) {
    case 125: {
        const int method = i(0);
        EngineRequest request(131, context);
        request.SetInteger(4, InRange(method, 0, 4) ? 20095 + method : 0);
        request.SetInteger(5, i(1));
        request.SetTextString(6, Entry(2));
        request.SetTextString(7, Entry(3));
        DispatchRequest(request);
        return;
    }
    case 126: Send(132, context, {{0, i(0)}, {1, i(1)}}); return;
    case 143: {
        EngineRequest fill(129, context);
        bool fromMatrix = false;
        if (ActiveViewProductName() != nullptr) {
            EngineRequest query(48, context);
            query.SetInteger(0, 1);
            RouteRequest(query, false);
            std::int32_t kind = 0;
            if (query.GetInteger(0, kind) && kind == 2) {
                std::int32_t v = 0;
                if (query.GetInteger(2, v)) fill.SetInteger(6, v);
                if (query.GetInteger(3, v)) fill.SetInteger(7, v);
                if (query.GetInteger(4, v)) fill.SetInteger(1, v);
                if (query.GetInteger(5, v)) fill.SetInteger(9, v);
                fromMatrix = true;
            }
        }
        fill.SetInteger(5, i(2));
        if (!fromMatrix) {
            fill.SetInteger(6, 1);
            fill.SetInteger(7, 1);
            fill.SetInteger(1, i(0));
            fill.SetInteger(9, i(1));
        }
        fill.SetOwnedPointer(3, i(2) >= 3 ? ContextFromText(Entry(3)) : nullptr);
        DispatchRequest(fill);
        return;
    }
    case 170: {
        EngineRequest request(113, context);
        request.SetInteger(4, 20118);
        request.SetInteger(3, i(0));
        request.SetInteger(5, i(1));
        if (Entry(2).GetLength() > 0) request.SetTextString(6, Entry(2));
        if (Entry(3).GetLength() > 0) request.SetTextString(7, Entry(3));
        DispatchRequest(request);
        return;
    }
    case 172: {
        EngineRequest request(111, context);
        request.SetInteger(5, i(0));
        request.SetTextString(6, Entry(1));
        DispatchRequest(request);
        return;
    }
    case 173: {
        static const std::int32_t ids[] = {20116, 20117, 20125, 20126};
        const int method = i(2);
        Send(110, context, {{5, i(0)}, {6, i(1)}, {4, InRange(method, 1, 4) ? ids[method - 1] : 0}});
        return;
    }
    case 182: {
        EngineRequest request(135, context);
        request.SetInteger(4, 20089);
        request.SetInteger(5, i(0));
        request.SetOwnedPointer(6, ContextFromText(Entry(1)));
        DispatchRequest(request);
        return;
    }
    case 183: {
        EngineRequest request(136, context);
        request.SetInteger(4, 20100);
        request.SetInteger(5, i(0));
        request.SetTextString(6, Entry(1));
        request.SetOwnedPointer(3, ContextFromText(Entry(2)));
        DispatchRequest(request);
        return;
    }
    case 187: {
        EngineRequest request(144, context);
        request.SetInteger(4, 20093);
        request.SetInteger(7, i(0));
        request.SetOwnedPointer(6, ListFromText(Entry(1)));
        DispatchRequest(request);
        return;
    }
    default: return;
    }
}

void KindCommand::ExecuteSettings(DocumentCommandTarget*)
{
    EngineManager& engine = EngineManager::Instance();
    switch (kind_) {
    case 90: {
        if (!list_ || !ListSize(2)) return;
        const int index = ToInt(Entry(0));
        const int value = ToInt(Entry(1));
        switch (index) {
        case 1:
            WriteSetting(980, 981, value);
            engine.SetEngineOption(8, value);
            break;
        case 2:
            WriteSetting(953, 955, value);
            engine.SetOption(2, value);
            break;
        case 3:
            WriteSetting(953, 956, value);
            engine.SetOption(3, value);
            break;
        case 4:
            WriteSetting(980, 982, value);
            engine.SetEngineOption(9, value);
            break;
        case 5:
            WriteSetting(980, 983, value);
            engine.SetEngineOption(13, value);
            break;
        case 6:
            WriteSetting(980, 984, value);
            engine.SetEngineOption(14, value);
            break;
        case 7:
            WriteSetting(980, 985, value);
            engine.SetEngineOption(15, value);
            break;
        default: break;
        }
        return;
    }
    case 96:
    case 97:
    case 100:
    case 101:
    case 102: {
        const int n = ToInt(text_);
        int option = 0, key = 0;
        std::int32_t v = 0;
        switch (kind_) {
        case 96:
            option = 1;
            key = 959;
            v = n ? 2 : 0;
            break;
        case 97:
            option = 0;
            key = 958;
            v = n ? 2 : 0;
            break;
        case 100:
            option = 4;
            key = 957;
            v = n ? 1 : 0;
            break;
        case 101:
            option = 6;
            key = 962;
            v = n ? 1 : 0;
            break;
        default:
            option = 5;
            key = 961;
            v = n ? 1 : 0;
            break;
        }
        std::int32_t stored = 0;
        if (!ReadSetting(953, key, stored) || stored != v) {
            engine.SetOption(option, v);
            WriteSetting(953, key, v);
        }
        return;
    }
    case 98: return;
    case 164:
    case 165:
    case 166:
    case 167:
    case 168: {
        const int n = ToInt(text_);
        std::int32_t f = cached_;
        switch (kind_) {
        case 164: frame_.SetUnit(static_cast<std::uint16_t>(n + 4151)); break;
        case 165:
            if (!list_) return;
            if (Entry(0).GetLength()) frame_.SetWidth(DimensionTextToTwips(Entry(0).c_str(), cached_));
            if (Entry(1).GetLength()) frame_.SetHeight(DimensionTextToTwips(Entry(1).c_str(), cached_));
            break;
        case 166:
            f = (n & 1) ? (f & ~2) : (f | 2);
            f = (n & 2) ? (f & ~1) : (f | 1);
            frame_.SetFlags(static_cast<std::uint16_t>(f));
            cached_ = f;
            break;
        case 167:
            if (n == 2) f = (f & ~0x200) | 0x100;
            else if (n == 1) f &= ~0x300;
            else f = (f & ~0x100) | 0x200;
            frame_.SetPlacement(static_cast<std::uint16_t>(f & 0xFFFF));
            cached_ = f;
            break;
        default:
            f = (f & ~7) | (1 << (n & 31) & 7);
            frame_.SetPlacement(static_cast<std::uint16_t>(f));
            cached_ = f;
            break;
        }
        frame_.Save();
        Send(49, nullptr, {});
        return;
    }
    default: return;
    }
}

TextString KindCommand::GetIndexedValue(DocumentCommandTarget*, int index)
{
    if (kind_ == 90) return index >= 1 && index <= 7 ? TextString(std::to_string(engineValues_[index - 1]).c_str()) : TextString();
    if (kind_ == 165) return TwipsToDimensionText(index ? frame_.Height() : frame_.Width(), cached_);
    return TextString();
}

TextString KindCommand::GetValue(DocumentCommandTarget* context)
{
    EngineManager& engine = EngineManager::Instance();
    auto number = [](std::int32_t v) { return TextString(std::to_string(v).c_str()); };
    switch (kind_) {
    case 96: return number(engine.GetOption(1, context));
    case 97: return number(engine.GetOption(0, context));
    case 98: return TextString("0");
    case 100: return number(engine.GetOption(4, context));
    case 101: return number(engine.GetOption(6, context));
    case 102: return number(engine.GetOption(5, context));
    case 164: return number(frame_.Unit() - 4151);
    case 166: return number(((cached_ & 2) == 0 ? 1 : 0) | ((cached_ & 1) == 0 ? 2 : 0));
    case 167: return number((cached_ & 0x200) ? 0 : (cached_ & 0x100) ? 2 : 1);
    case 168:
        for (int bit = 2; bit >= 0; --bit)
            if (cached_ & (1 << bit)) return number(bit);
        return number(-1);
    default: return TextString();
    }
}

}  // namespace

// ---- The holder ---------------------------------------------------------------------------------

EditCommand::EditCommand(int kind) : kind_(kind)
{
    if (kind < 1 || kind > 217 || kind == 13 || kind == 14 || kind == 88 || kind == 89 || kind == 162) {
        kind_ = 0;
        return;
    }
    impl_.reset(new (std::nothrow) KindCommand(kind));
}

EditCommand::~EditCommand() = default;

void EditCommand::Execute(DocumentCommandTarget* context)
{
    if (impl_) impl_->Execute(context);
}

bool EditCommand::SetArgument(const TextString& text) { return impl_ && impl_->SetArgument(text); }
bool EditCommand::SetArguments(const std::vector<TextString>* list) { return impl_ && impl_->SetArguments(list); }
bool EditCommand::SetWordArgument(std::uint32_t value) { return impl_ && impl_->SetWordArgument(value); }

void EditCommand::SetCommandId(std::int32_t value)
{
    if (impl_) impl_->SetCommandId(value);
}

TextString EditCommand::GetIndexedValue(DocumentCommandTarget* context, int index)
{
    return impl_ ? impl_->GetIndexedValue(context, index) : TextString();
}

TextString EditCommand::GetValue(DocumentCommandTarget* context) { return impl_ ? impl_->GetValue(context) : TextString(); }
