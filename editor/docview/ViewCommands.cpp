// The editing view's commands: which are enabled or checked for the
// current selection, the context menu, the commands that build one request,
// the object dialogs (brackets, large operators, matrices, tables,
// fractions, labels, decorations), the text tags, navigation and markers,
// and the user tools that hand the selection to another program.
#include "ViewCommands.h"

#include <QRect>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "AppAlerts.h"
#include "ChildFrame.h"
#include "ComputeCommands.h"
#include "ComputeOperations.h"
#include "DocumentFileObject.h"
#include "DialogFrame.h"
#include "DocumentHost.h"
#include "CommandKinds.h"
#include "EditCommand.h"
#include "EditController.h"
#include "FormFieldDialog.h"
#include "FrameProperties.h"
#include "FramePropertiesSheet.h"
#include "MarkupText.h"
#include "grid/GridNode.h"
#include "LumenwriteDoc.h"
#include "LumenwriteSubDoc.h"
#include "LumenwriteView.h"
#include "OptionSlots.h"
#include "PlotFrameNode.h"
#include "PositionRunners.h"
#include "RequestRouting.h"
#include "StringIds.h"
#include "TagPropertyStore.h"
#include "text/FormFieldNode.h"
#include "TextConvert.h"
#include "TagListDialog.h"
#include "TableSheet.h"
#include "PromptDialogs.h"
#include "ViewDialogs.h"
#include "ChoiceDialogs.h"
#include "CounterStartDialogs.h"
#include "RequestCodes.h"
#include "DelimiterDialogs.h"
#include "ObjectDialogs.h"
#include "ViewFiles.h"
#include "platform/registry/Registry.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"

namespace viewcmd {

// Turns a palette cell, 0 to 22, into the delimiter's character code from 0xE080 on. For the right
// side the cells outside 6 to 16 are mirrored, so that the same cell number gives the matching
// closing sign: cell 0 is 0xE080 on the left and 22 - 0 = 22, so 0xE096, on the right. Cells 6 to
// 16 have the same code on both sides, for example 0xE086 for cell 6.
std::int32_t DelimiterCode(int index, bool right)
{
    if (right && (index < 6 || index > 16)) index = 22 - index;
    return 0xE080 + index;
}

// The reverse of DelimiterCode. Mirroring twice gives the start again, so the same test and
// subtraction serve here: right code 0xE095 is 21, outside 6 to 16, and becomes cell 1. The
// callers' fallbacks 0xE080 (left) and 0xE096 (right) both read as cell 0.
int DelimiterIndex(std::int32_t code, bool right)
{
    int index = code - 0xE080;
    if (right && (index < 6 || index > 16)) index = 22 - index;
    return index;
}

namespace {
// The position in this table is the number that the operator dialog returns and that the settings
// remember, so entries must keep their places. Changing the order would make a remembered number
// select another sign. 0x2211, for instance, is number 6.
constexpr char16_t kOperators[18] = {0x222B, 0x222C, 0x222D, 0xE070, 0xE071, 0x222E, 0x2211, 0x220F, 0x22C2,
                                     0x22C0, 0xE072, 0xE073, 0xE074, 0x2210, 0x22C3, 0x22C1, 0xE075, 0xE076};
// Combining marks by the accent dialog's number, which AccentIndex and AccentCode translate. The
// order binds the table to that dialog. The negation mark 0x0338 is missing on purpose of the
// lookup: ReadAccentedChar takes it out before it asks for an accent.
constexpr char16_t kAccents[18] = {0x0302, 0x030C, 0x0303, 0x0301, 0x0300, 0x0306, 0x0304, 0x030B, 0x030A,
                                   0x0307, 0x0308, 0x20DB, 0x20DC, 0x20D7, 0x0327, 0x0328, 0x0323, 0x0331};
}  // namespace

std::int32_t OperatorCode(int index) { return index >= 0 && index < 18 ? kOperators[index] : kOperators[0]; }

// A code that is not in the table reads as 0, the first operator, just as OperatorCode turns a
// number outside 0 to 17 into the first entry. The pair therefore never yields a number that the
// table lacks.
int OperatorIndex(std::int32_t code)
{
    for (int i = 0; i < 18; ++i)
        if (kOperators[i] == code) return i;
    return 0;
}

// Decorations need no table because their codes run on from 0xF666: index 6 is 0xF66C. The form
// limits the index to 0xFF, which gives 0xF765 and still fits the 16 bits of the cast.
std::int32_t DecorationCode(int index) { return static_cast<std::uint16_t>(0xF666 + index); }
int DecorationIndex(std::int32_t code) { return code - 0xF666; }

char16_t AccentCode(int index) { return kAccents[index >= 0 && index < 18 ? index : 0]; }

// Unlike OperatorIndex this answers -1 for an unknown mark, because "no accent" is a valid state
// here. WriteAccentedChar leaves the mark out for a negative number, so -1 must not be passed
// through AccentCode, which would turn it into the first accent.
int AccentIndex(char16_t code)
{
    for (int i = 0; i < 18; ++i)
        if (kAccents[i] == code) return i;
    return -1;
}

// Splits a base character and its combining marks. The negation mark may stand anywhere after the
// base and does not use up the place of the one accent that is read. The letter e followed by
// 0x0338 and 0x0301 gives base e, negated, accent 3. An empty string returns the value as
// constructed, and AccentDialog stops when the base is zero.
AccentedChar ReadAccentedChar(const std::u16string& chars)
{
    AccentedChar value;
    if (chars.empty()) return value;
    value.base = chars[0];
    bool seen = false;
    for (std::size_t i = 1; i < chars.size(); ++i) {
        if (chars[i] == 0x0338) {
            value.negated = true;
        } else if (!seen) {
            // Only the first mark counts; one the dialog does not offer
            // reads as no accent.
            seen = true;
            value.accent = AccentIndex(chars[i]);
        }
    }
    return value;
}

// Writes the marks in a fixed order, negation before accent, whatever order they were read in. A
// second accent, or one that the table lacks, is not in the value and so is not written back. A
// base with negation and accent 3 becomes three units: the base, 0x0338, 0x0301.
std::u16string WriteAccentedChar(const AccentedChar& value)
{
    std::u16string chars(1, value.base);
    if (value.negated) chars += char16_t(0x0338);
    if (value.accent >= 0) chars += AccentCode(value.accent);
    return chars;
}

// The one list of commands that count as changes; RefuseReadOnly and part of CommandStateOf go by
// it. Several tests are ranges of ids, so the number given to a new command decides whether it is
// caught by one of them. Undo and Redo are in the list, but RefuseReadOnly lets them through
// afterwards.
bool ChangesDocument(unsigned id)
{
    const auto in = [id](unsigned first, unsigned last) { return id >= first && id <= last; };
    return id == kInsertFragment || id == kInsertPicture || id == kInsertFile || id == kObjectProperties || id == kDeleteSelection ||
           in(kTextTagNormal, kSubDocument) || id == kApplyTag || id == kAutoSubstitution || in(kScratchWindow, kBibliographyScheme) ||
           in(kFirstContextCommand, kLastContextCommand) || in(kFirstQuickInsert, kLastQuickInsert) ||
           in(kFirstComputeCommand, kLastComputeCommand) || id == kEditCut || id == kEditPaste || id == kEditPasteSpecial ||
           id == kEditReplace || id == kEditUndo || id == kEditRedo;
}

// Maps the kind of the last change to the text id of its name for the menu's Undo item. Kinds 4 to
// 8 have consecutive ids, so kind 6 gives 4138. Result 0 means that the kind has no name, and
// ContextMenuItems then fills the item's format with an empty string.
unsigned UndoKindName(int kind)
{
    if (kind == 1 || kind == 2) return 4134;
    if (kind == 3 || kind == 9) return 4135;
    if (kind >= 4 && kind <= 8) return 4136 + static_cast<unsigned>(kind - 4);
    if (kind == 11) return 4148;
    if (kind == 12) return 4120;
    return 0;
}

std::string ReplacePlaceholder(const std::string& parameters, const std::string& placeholder, const std::string& selection)
{
    // An empty placeholder would be found at every position without moving the search on, so the
    // loop below would not end.
    if (placeholder.empty()) return parameters;
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = parameters.find(placeholder, from);
        if (at == std::string::npos) break;
        out.append(parameters, from, at - from);
        out += selection;
        // The search goes on in the parameters behind the placeholder, not in the text that was
        // put in. A selection that itself contains the placeholder is therefore copied as it is
        // and not expanded again. With "-t <sel> -x" and the selection "ab" the result is "-t ab
        // -x".
        from = at + placeholder.size();
    }
    out.append(parameters, from, std::string::npos);
    return out;
}

// Five setting keys belong to one tool, and tools count from 1. Field 0 is the caption, 1 the
// program and 2 the parameters, as ShownUserTools and RunUserTool read them. Tool 1 starts at
// 1344, and field 1 of tool 2 is 1344 + 5 + 1 = 1350.
int UserToolKey(int tool, int field) { return 1344 + 5 * (tool - 1) + field; }

// Collects the tools that have a caption and at least a program or parameters. The command id
// comes from the tool's own number, not from its place in the result, so a gap moves nothing: with
// tools 1 and 3 filled in, the second entry still gets kFirstUserTool + 2, and OnViewCommand turns
// that back into tool 3.
std::vector<UserToolEntry> ShownUserTools()
{
    constexpr int kSection = 1342;
    std::vector<UserToolEntry> tools;
    for (int tool = 1; tool <= 10; ++tool) {
        std::string caption = viewfiles::ReadText(kSection, UserToolKey(tool, 0));
        if (caption.empty()) continue;
        if (viewfiles::ReadText(kSection, UserToolKey(tool, 1)).empty() && viewfiles::ReadText(kSection, UserToolKey(tool, 2)).empty())
            continue;
        tools.push_back({kFirstUserTool + static_cast<unsigned>(tool - 1), std::move(caption)});
    }
    return tools;
}

}  // namespace viewcmd

using namespace viewcmd;

namespace {

constexpr int kUserToolSection = 1342;
constexpr int kPlaceholderKey = 1343;
// The display properties dialog (its template id is the opener's key).
constexpr unsigned kDisplayPropertiesDialog = 6286;
// The lead-in's title and content (an editing view).
constexpr unsigned kLeadinDialog = 6308, kLeadinLevelsDialog = 6280;
// A note's kind and text (an editing view), and the viewer of a note's or
// a result's text.
constexpr unsigned kNoteDialog = 6312, kResultViewer = 6423, kCellContentDialog = 6397;
// A formula's mathematics (an editing view) and its computation.
constexpr unsigned kFormulaDialog = 6461;

using viewfiles::ReadInt;
using viewfiles::ReadText;
using viewfiles::WriteInt;

using form::Choice;
using form::Flag;
using form::Number;
using form::Text;

// Commands that only build one request (integer slots as index, value).
struct PlainCommand {
    unsigned id;
    // The request code that RunPlainCommand sends; pairFirst and the integers then fill the
    // request's slots.
    std::int32_t code;
    std::int32_t pairFirst;  // -1: no object pair in slot 0
    std::vector<std::pair<int, std::int32_t>> integers;
};

const std::vector<PlainCommand>& PlainCommands()
{
    // Built at the first call and kept, so the pointers handed out by FindPlain stay valid. A row
    // reads as a finished request: merging cells is ReqModifyObject with the pair (18, 1) in slot
    // 0 and 5 in slot 7. The quick delimiters hold the codes that DelimiterCode gives for cell 0
    // (0xE080, 0xE096) and cell 1 (0xE081, 0xE095).
    static const std::vector<PlainCommand> commands = {
        {kObjectProperties, req::ReqProperties, -1, {}},
        {kDeleteSelection, req::ReqDeleteRight, -1, {}},
        {kSelectAll, req::ReqSelectAll, -1, {}},
        {kCopyPlainText, req::ReqCopy, -1, {{11, 1}}},
        {kMathMode, req::ReqSetMathMode, -1, {{0, 2}}},
        {kTextMode, req::ReqSetMathMode, -1, {{0, 1}}},
        {kInsertObjectKind1, req::ReqInsertNode, 1, {}},
        {kInsertObjectKind0, req::ReqInsertNode, 0, {}},
        {kTableDeleteColumns, req::ReqModifyObject, 18, {{7, 7}}},
        {kTableMergeCells, req::ReqModifyObject, 18, {{7, 5}}},
        {kTableSplitCells, req::ReqModifyObject, 18, {{7, 4}}},
        {kContextRequest2, req::ReqCode2, -1, {}},
        {kDropRange1, req::ReqDropRange, -1, {{0, 1}}},
        {kDropRange2, req::ReqDropRange, -1, {{0, 2}}},
        {kDropRange3, req::ReqDropRange, -1, {{0, 3}}},
        {kDropRange0, req::ReqDropRange, -1, {{0, 0}}},
        {kQuickDelimiters0, req::ReqInsertNode, 4, {{1, 0xE080}, {2, 0xE096}}},
        {kQuickDelimiters1, req::ReqInsertNode, 4, {{1, 0xE081}, {2, 0xE095}}},
        {kQuickSum, req::ReqInsertNode, 6, {{1, 0x2211}, {2, 0}, {3, 0}}},
        {kQuickIntegral, req::ReqInsertNode, 6, {{1, 0x222B}, {2, 0}, {3, 0}}},
        {kEditCopy, req::ReqCopy, -1, {}},
        {kEditCut, req::ReqCut, -1, {}},
        {kEditUndo, req::ReqUndo, -1, {}},
        // Redo is the undo request asked to put back what the last undo took.
        {kEditRedo, req::ReqUndo, -1, {{0, 1}}},
    };
    return commands;
}

// Null means that the command needs more than one fixed request. Besides RunPlainCommand,
// CommandStateOf uses this lookup near its end, so a row added to the table is also enabled there
// unless an earlier branch handles its id.
const PlainCommand* FindPlain(unsigned id)
{
    for (const PlainCommand& command : PlainCommands())
        if (command.id == id) return &command;
    return nullptr;
}

bool InRange(unsigned id, unsigned first, unsigned last) { return id >= first && id <= last; }

}  // namespace

// ---- Selection tests ---------------------------------------------------------------------

bool LumenwriteView::HasSelection() const { return controller_ && controller_->OtherEnd() != nullptr; }

bool LumenwriteView::AllowsWhileReadOnly() const
{
    // A range the document lets one edit though it is read-only (a form's
    // field, for instance).
    if (!HasSelection()) return false;
    // HasSelection has just proved that there are a controller and another end, so neither is
    // tested again. The question goes from that other end to the caret, the two ends of the range.
    EditPosition* other = controller_->OtherEnd();
    return other->IsEditableTo(controller_->Caret()) != 0;
}

// The general permission to edit: a writable document, or a selection that is open to editing
// inside a read-only one. It depends on the selection, so the answer can change as the caret moves
// and has to be asked anew before a change.
bool LumenwriteView::MayChange() { return !document_.IsReadOnly() || AllowsWhileReadOnly(); }

int LumenwriteView::LastChangeKind()
{
    // Only what was edited in this window is on its undo list: whatever the
    // document let the user change there may be taken back, even in a
    // document whose file is read-only.
    if (!controller_) return -1;
    // The record comes from the caret's part, and a missing cursor or a record of another class
    // ends up as null and so as -1. That keeps "nothing to undo" apart from a record whose kind is
    // 0.
    PartCursor* cursor = controller_->Caret().Cursor();
    auto* record = dynamic_cast<EditUndoStep*>(cursor ? cursor->UndoStepRecord() : nullptr);
    return record ? record->kind : -1;
}

// Folds the kind into a number that is 0 only when there is nothing to undo. A record of kind 0 is
// raised to 1, since otherwise the Undo command, which is enabled by a non-zero result, would be
// off although a step exists.
int LumenwriteView::UndoKind()
{
    const int kind = LastChangeKind();
    return kind < 0 ? 0 : std::max(kind, 1);
}

// Answers 0 for no paste, 1 for a best clipboard type of 2 or more, and 2 for type 1.
// CommandStateOf enables Paste for 1 and marks the state as unchanged for 2, while the keyboard's
// context menu offers Paste for both. A place that may not change gives 0 before the clipboard is
// asked.
int LumenwriteView::PasteState()
{
    if (!controller_ || !MayChange()) return 0;
    const int best = GetEditClipboard().BestType();
    if (best >= 2) return 1;
    return best == 1 ? 2 : 0;
}

// The application's option slots, which describe the caret's surroundings to the commands here.
// They may be null; CommandStateOf reads every slot as 0 then, and navigation does nothing.
OptionSlots* LumenwriteView::CaretContext() { return AppOptionSlots(); }

// ---- Command states ------------------------------------------------------------------------

CommandState LumenwriteView::CommandStateOf(unsigned id)
{
    // Setup commands answer for themselves first. After that one chain of tests decides, and the
    // first branch that matches an id wins, so an id that needs a special rule must be tested
    // before a broader range or the plain-command branch near the end. Handled is set at once and
    // taken back in two places: for display marks without a device and for unknown ids.
    if (const CommandState own = SetupCommandState(id); own.handled) return own;
    CommandState state;
    state.handled = true;
    OptionSlots* slots = CaretContext();
    const auto slot = [slots](int index) { return slots ? slots->Value(index) : 0; };
    const bool readOnly = document_.IsReadOnly();
    const bool guarded = MayChange();
    const bool inDialog = IsInDialogFrame();
    const bool selection = HasSelection();
    const bool objectSelected = controller_ && controller_->Caret().HasObject();
    if (id == kMathMode || id == kTextMode) {
        // Mathematics outside mathematics, Text inside: the one key of the
        // two (Ctrl+M) runs the one that applies.
        state.enabled = guarded && (slot(0) != 0) == (id == kTextMode);
    } else if (id == kSaveFragment) {
        state.enabled = slot(3) != 0 || selection;
    } else if (id == kFilePrint || id == kFilePrintDirect || id == kFilePrintPreview) {
        state.enabled = (document_.GetDocumentFlags() & 0x8000) == 0;
    } else if (id == kInsertFragment || id == kInsertPicture || InRange(id, kTextTagNormal, kHtmlField) || id == kTarget ||
               id == kTexLink || id == kApplyTag || id == kAutoSubstitution || InRange(id, kFirstContextCommand, kLastContextCommand) ||
               InRange(id, kFirstQuickInsert, kLastQuickInsert)) {
        // A first answer for the whole group; the tests below replace it for commands with
        // stricter needs, so they have to follow this line.
        state.enabled = guarded;
        // A note asks for a writable document rather than for MayChange, so an editable selection
        // in a read-only document does not enable it. It also needs a dialog opener and a document
        // without kind bit 0x40.
        if (id == kNote) state.enabled = !readOnly && (document_.GetKind() & 0x40) == 0 && HasViewDialogOpener();
        if (id == kFormula) state.enabled = guarded && ComputationAvailable() && HasViewDialogOpener();
        if (id == kUnitPanel) {
            DocumentHost* host = GetDocumentHost();
            state.enabled = guarded && host && host->HasDialog6462();
        }
        if (id == kAutoSubstitution || id == kCitation || id == kTarget || id == kTexLink || id == kHypertextLink || id == kIndexEntry ||
            id == kFunctionName)
            state.enabled = guarded && HasViewDialogOpener();
    } else if (InRange(id, kFirstComputeCommand, kLastComputeCommand)) {
        state.enabled = guarded && ComputationAvailable();
    } else if (id == kInsertFile) {
        state.enabled = !readOnly && document_.GetKind() == 0;
    } else if (id == kEditUndo) {
        state.enabled = UndoKind() != 0;
    } else if (id == kEditRedo) {
        state.enabled = controller_ && controller_->CanRedo();
    } else if (id == kObjectProperties) {
        // Only an object that has a dialog: Properties elsewhere would do
        // nothing.
        state.enabled = guarded && HasPropertiesAtCaret();
    } else if (id == kEditCut) {
        state.enabled = (selection || objectSelected) && guarded;
    } else if (InRange(id, kFirstUserTool, kLastUserTool)) {
        state.enabled = true;
    } else if (id == kSavePicture || id == kCopyPicture) {
        state.enabled = selection;
    } else if (id == kCopyPlainText || id == kEditCopy) {
        state.enabled = selection || objectSelected;
    } else if (id == kEditPaste || id == kEditPasteSpecial) {
        const int paste = PasteState();
        state.unchanged = paste == 2;
        state.enabled = paste == 1;
    } else if (id == kDeleteSelection) {
        state.enabled = selection && (!readOnly || AllowsWhileReadOnly());
    } else if (InRange(id, kShowInvisibleMarks, kShowButtonFaces)) {
        // Without a device there is no display to describe, so the command is reported as not
        // handled instead of disabled.
        if (!device_) {
            state.handled = false;
            return state;
        }
        state.enabled = true;
        // A set bit in the display flags hides the item, so the menu shows a check when the bit is
        // clear. The bit number is the distance from kShowInvisibleMarks: that command tests bit 0
        // and the next id bit 1. The ids must therefore stay consecutive and in the order of the
        // bits.
        state.checked = (record_.displayFlags & (1u << (id - kShowInvisibleMarks))) == 0;
    } else if (id == kZoom100 || id == kZoom200) {
        state.enabled = true;
        state.checked = record_.zoom == (id == kZoom100 ? 100 : 200);
    } else if (id == kZoomOther) {
        state.enabled = controller_ != nullptr;
        // Checked for every zoom that the two fixed commands do not cover, so exactly one of the
        // three is checked: at 150 it is this one.
        state.checked = record_.zoom != 100 && record_.zoom != 200;
    } else if (id == kNavigateBack || id == kNavigateForward) {
        // Slot 6 has one bit for each direction, 1 for back and 2 for forward. OnViewCommand tests
        // the same bits again before it moves, so both places must agree.
        state.enabled = (slot(6) & (id == kNavigateBack ? 1 : 2)) != 0;
    } else if (id == kPreamble || id == kDocumentInfo) {
        state.enabled = !readOnly && !inDialog && HasViewDialogOpener();
    } else if (id == kScratchWindow) {
        // Its window is made above this library.
        state.enabled = !inDialog && !readOnly && HasViewDialogOpener();
    } else if (id == kBibliographyScheme) {
        state.enabled = !inDialog && !readOnly && HasViewDialogOpener();
    } else if (InRange(id, 0xE900, 0xE903)) {
        state.enabled = !inDialog;
    } else if (id == kSpellCheck) {
        state.enabled = SpellCheckEnabled();
    } else if (id == kGoToMarker || id == kGoToNumber || id == kWholeObject) {
        state.enabled = controller_ != nullptr;
        if (id == kWholeObject) state.enabled = state.enabled && slot(7) != 0;
    } else if (id == kEditFind || id == kEditReplace) {
        // The find and replace dialogs are made above this library.
        state.enabled = HasViewDialogOpener() && (id == kEditFind || guarded);
    } else if (id == kSubDocument) {
        // Its dialog is made above this library.
        state.enabled = HasViewDialogOpener() && (!ChangesDocument(id) || guarded);
    } else if (FindPlain(id) || id == kContextMenuAtCaret) {
        // The view's other commands: enabled, unless they would change a
        // document that may not change.
        state.enabled = !ChangesDocument(id) || guarded;
    } else {
        state.handled = false;
    }
    return state;
}

bool LumenwriteView::ComputationAvailable() const
{
    DocumentHost* host = GetDocumentHost();
    return host && host->ComputationAvailable();
}

// True when the view sits inside a dialog as its editing field. CommandStateOf uses this to
// disable commands such as the preamble and the scratch window there.
bool LumenwriteView::IsInDialogFrame() const { return dynamic_cast<BlockingFrame*>(FindCommandFrame()) != nullptr; }

// ---- The context menu ----------------------------------------------------------------------

std::vector<MenuItem> LumenwriteView::ContextMenuItems(const OptionSlots* descriptor)
{
    std::vector<MenuItem> items;
    bool pendingSeparator = false;
    // The separator is only remembered until a further item arrives, and is dropped when the list
    // is still empty. The menu therefore cannot begin or end with a separator or show two in a
    // row, and callers may ask for one without knowing whether anything follows.
    const auto add = [&](unsigned command, const std::string& text) {
        MenuItem item;
        item.command = command;
        item.text = text;
        item.separatorBefore = pendingSeparator && !items.empty();
        pendingSeparator = false;
        items.push_back(item);
    };
    const auto label = [](unsigned id) { return std::string(GetResText(id).c_str()); };
    constexpr unsigned kPropertiesText = 6652;
    // Remembered now because the descriptor is replaced by the caret's own slots further down,
    // after which a null test could no longer tell the keyboard's menu from the mouse's.
    const bool keyboard = descriptor == nullptr;
    if (!descriptor) {
        // The keyboard's menu: the editing commands that apply, then the
        // user's tools.
        if (const int kind = UndoKind()) {
            // The item's text is a format that takes the name of the change. A kind without a name
            // still gets the Undo item, with an empty string in the name's place.
            const unsigned name = UndoKindName(kind);
            const std::string format = label(6660);
            const std::string what = name ? label(name) : std::string();
            add(kEditUndo, FormatText(format.c_str(), what.c_str()).c_str());
        }
        // Properties of the object at the caret, named as in the Edit menu.
        if (CommandStateOf(kObjectProperties).enabled) add(kObjectProperties, label(kPropertiesText));
        if (CommandStateOf(kEditCopy).enabled) add(kEditCopy, label(6663));
        if (PasteState() == 1 || PasteState() == 2) add(kEditPaste, label(6664));
        if (PasteState() != 0) add(kEditPasteSpecial, label(6665));
        if (CommandStateOf(kEditCut).enabled) add(kEditCut, label(6662));
        if (CommandStateOf(kDeleteSelection).enabled) add(kDeleteSelection, label(6667));
        if (MayChange()) add(kApplyTag, label(6669));
        if (HasSelection()) {
            add(kCopyPicture, label(6674));
            add(kSavePicture, label(6675));
        }
        add(kSelectAll, label(6668));
        const std::vector<UserToolEntry> tools = ShownUserTools();
        if (!tools.empty()) pendingSeparator = true;
        for (const UserToolEntry& tool : tools) add(tool.command, tool.caption);
        pendingSeparator = true;
        descriptor = CaretContext();
        if (!descriptor) return {};
    }
    if (descriptor->Value(7) != 0) add(kWholeObject, label(6673));
    // The descriptor lists its items as kinds 1 to 11 and a 0 ends the list; other numbers are
    // passed over. Kind 1 becomes kFirstContextItem and kind 6 becomes kFirstContextItem + 5. The
    // command's number is also the id of its text, so the two must stay the same. The item whose
    // kind equals ContextKind becomes the default.
    for (int i = 0; i < descriptor->KeyCount(); ++i) {
        const int kind = descriptor->Key(i);
        if (kind == 0) break;
        if (kind < 1 || kind > 11) continue;
        const unsigned command = kFirstContextItem + static_cast<unsigned>(kind - 1);
        add(command, label(command));
        if (kind == descriptor->ContextKind()) items.back().isDefault = true;
    }
    // What was clicked offers its own items; the object's dialog is one of
    // them whenever it has one (the press placed the caret on it).
    const bool ownProperties = std::any_of(items.begin(), items.end(),
                                           [](const MenuItem& item) { return item.command == kFirstContextItem + 5; });
    // The keyboard's menu has dealt with Properties already, so the item is added here for a click
    // alone, and not when the clicked object brought its own (kind 6, the + 5 above).
    if (!keyboard && !ownProperties && CommandStateOf(kObjectProperties).enabled) {
        pendingSeparator = !items.empty();
        add(kObjectProperties, label(kPropertiesText));
    }
    return items;
}

// Runs the menu and then the chosen command before it returns. The result is that command's id, or
// 0 when there were no items or the menu was closed without a choice. Each action carries its
// command id as data, so the order of the items has no meaning for what is run.
int LumenwriteView::ShowContextMenu(const OptionSlots* descriptor, QPoint client)
{
    const std::vector<MenuItem> items = ContextMenuItems(descriptor);
    if (items.empty()) return 0;
    QMenu menu(this);
    for (const MenuItem& item : items) {
        if (item.separatorBefore) menu.addSeparator();
        QAction* action = menu.addAction(QString::fromUtf8(item.text.c_str()));
        action->setData(item.command);
        if (item.isDefault) {
            menu.setDefaultAction(action);
            menu.setActiveAction(action);
        }
    }
    QAction* chosen = menu.exec(mapToGlobal(client));
    if (!chosen) return 0;
    const unsigned command = chosen->data().toUInt();
    OnViewCommand(command);
    return static_cast<int>(command);
}

void LumenwriteView::OnContextMenuAtCaret()
{
    // Under the caret as the input method sees it (the window's top left
    // while there is none).
    const QRect caret = inputMethodQuery(Qt::ImCursorRectangle).toRect();
    ShowContextMenu(nullptr, caret.isValid() ? caret.bottomLeft() : QPoint(0, 0));
}

// ---- Services ------------------------------------------------------------------------------

int LumenwriteView::DoModalFromView(const std::function<int()>& run)
{
    // A dialog is not run from a minimized frame. The answer 2 is neither 1 nor QDialog::Accepted,
    // so callers that compare with those treat it as a cancelled dialog and change nothing.
    if (frame_ && frame_->isMinimized()) return 2;
    const int result = run();
    // The keyboard comes back to the document (a desktop without a window
    // manager gives it to no window once the dialog has gone).
    if (isVisible()) {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
    update();
    return result;
}

void LumenwriteView::NotifyDocumentChanged()
{
    // Carries a change noted by the document's file object over to the document's own modified
    // flag. The flag is tested first, so it is set once and not at every following edit.
    if (!document_.IsModified() && document_.File() && document_.File()->IsModified(document_.Identity())) document_.SetModifiedFlag(true);
    if (auto* frame = dynamic_cast<BlockingFrame*>(FindCommandFrame())) {
        // The document is the dialog's field: the dialog follows it.
        if (FramedDialog* dialog = frame->Dialog()) dialog->OnViewChanged(this);
        // Inside a dialog the change concerns the dialog alone, so the update of the document's
        // other views below is left out.
        return;
    }
    document_.UpdateAllViews(this);
}

// Called before a dialog opens. With force the read-only test and its warning are skipped, but a
// minimized frame is still restored, since DoModalFromView would refuse to run the dialog from it.
// False means that the user has been told and the dialog must not open.
bool LumenwriteView::PrepareDialogFrame(bool force)
{
    if (!force && !MayChange()) {
        ShowAlert(AlertWarning, alertid::kReadOnly, document_.GetDocumentPath(true).c_str());
        return false;
    }
    if (frame_ && frame_->isMinimized()) frame_->showNormal();
    return true;
}

QWidget* LumenwriteView::FindCommandFrame() const { return frameblock::HostFrame(const_cast<LumenwriteView*>(this)); }

void LumenwriteView::SaveViewDefaults()
{
    // The view's settings reach the settings file in one write.
    lwp::RegWriteBatch batch(lwp::RegRootCurrentUser());
    // Sub-documents have their own pair of keys, 683 and 684 beside 681 and 682, so their flags
    // and zoom do not overwrite those of ordinary documents. The maximized state is written for
    // ordinary documents alone.
    const bool sub = dynamic_cast<LumenwriteSubDoc*>(&document_) != nullptr;
    if (!sub) WriteInt(setting::kMainWindow, setting::kMainWindowDocumentMaximized, frame_ && frame_->isMaximized() ? 1 : 0);
    std::uint32_t flags = 0;
    std::int32_t zoom = 0;
    // Flags and zoom become the general defaults only when the document has no saved value of its
    // own. The two are tested separately, so a document that keeps just its zoom still passes its
    // flags on.
    if (!document_.GetSavedViewFlags(flags)) WriteInt(680, sub ? 683 : 681, static_cast<int>(record_.displayFlags));
    if (!document_.GetSavedZoom(zoom)) WriteInt(680, sub ? 684 : 682, record_.zoom);
}

// ---- Commands ------------------------------------------------------------------------------

bool LumenwriteView::RefuseReadOnly(unsigned id)
{
    // True means that the command is refused and the user has been told. OnViewCommand then
    // returns true as well, so that the command counts as handled and is not offered elsewhere.
    if (!ChangesDocument(id) || MayChange()) return false;
    // Undo and Redo only replay edits the user made in this document.
    if (id == kEditUndo || id == kEditRedo) return false;
    ShowAlert(AlertWarning, alertid::kReadOnly, document_.GetDocumentPath(true).c_str());
    return true;
}

bool LumenwriteView::RunPlainCommand(unsigned id)
{
    // False lets OnViewCommand go on to its other handlers; it says nothing about an error. A
    // pairFirst of -1 leaves slot 0 free, which matters because several rows put an integer there,
    // such as {0, 2} for mathematics.
    const PlainCommand* command = FindPlain(id);
    if (!command) return false;
    EngineRequest request(command->code, document_.CommandTarget());
    if (command->pairFirst >= 0) request.SetPair(0, IdPair(command->pairFirst, 1));
    for (const auto& [slot, value] : command->integers) request.SetInteger(slot, value);
    ExecuteRequest(request);
    return true;
}

bool LumenwriteView::OnViewCommand(unsigned id)
{
    // The order of the tests below is the order of precedence. The read-only test must come before
    // anything that sends a request. After it come the fraction and radical defaults, fixed
    // requests, computations, setup and the switch, with user tools last. True means that the id
    // was recognized, even if nothing was done; false leaves it to others.
    if (detached_) return false;
    if (id == kContextMenuAtCaret) {
        OnContextMenuAtCaret();
        return true;
    }
    if (RefuseReadOnly(id)) return true;
    if (id == kInsertFraction || id == kInsertRadical) {
        // A fraction or radical with the defaults its style dialogs keep.
        EngineRequest request(req::ReqInsertNode, document_.CommandTarget());
        request.SetPair(0, IdPair(id == kInsertFraction ? 3 : 5, 1));
        if (id == kInsertFraction) {
            request.SetInteger(1, ReadInt(setting::kFractionStyle, setting::kFractionStyleLine, 1));
            request.SetInteger(2, ReadInt(setting::kFractionStyle, setting::kFractionStyleSize, 0));
        } else {
            request.SetInteger(1, ReadInt(setting::kRadical, setting::kRadicalValue, 0));
        }
        ExecuteRequest(request);
        return true;
    }
    if (RunPlainCommand(id)) return true;
    if (RunComputeOptionDialog(id)) return true;
    if (RunComputeDialogCommand(id)) return true;
    if (std::unique_ptr<EngineRequest> compute = MakeComputeCommandRequest(id, document_.CommandTarget())) {
        ExecuteRequest(*compute);
        return true;
    }
    if (RunSetupCommand(id)) return true;
    switch (id) {
    case kFilePrintPreview: PrintPreviewCommand(); return true;
    case kInsertFile: InsertFileCommand(); return true;
    case kInsertFragment: InsertFragmentCommand(); return true;
    case kSaveFragment: SaveFragmentCommand(); return true;
    case kInsertPicture: InsertPictureCommand(); return true;
    case kSubDocument: EditSubDocument(nullptr); return true;
    case kBibliography: EditBibliography(nullptr); return true;
    case kBibliographyScheme: OpenViewDialogFor(*this, id); return true;
    case kUnitPanel:
        if (DocumentHost* host = GetDocumentHost()) host->ShowDialog6462(nullptr);
        return true;
    case kBrackets:
    case kOperator:
    case kMatrix:
    case kTable:
    case kFraction:
    case kLabel:
    case kDecoration: ObjectDialog(id, nullptr); return true;
    case kTextTagNormal:
    case kTextTagBold:
    case kTextTagItalic:
    case kTextTagEmphasis: {
        // Kind bit 0x8 marks a document that takes no text tags; ApplyTagByName tests the same
        // bit. The command still counts as handled.
        if (document_.GetKind() & 0x8) return true;
        // Indexed by the distance from kTextTagNormal, so the four ids must be consecutive and in
        // this order. Slot 0 is 4 to set the named tag and 8 for normal text, as in
        // ApplyTagByName.
        static const char* const kTags[] = {"(Normal)", "bf", "it", "em"};
        EngineRequest request(req::ReqSetMathMode, document_.CommandTarget());
        request.SetInteger(0, id == kTextTagNormal ? 8 : 4);
        request.SetTextString(1, TextString(kTags[id - kTextTagNormal]));
        // Queued instead of run at once, unlike most commands here, and the focus then goes back
        // to the text.
        PostRequest(request, kPostQueued);
        setFocus();
        return true;
    }
    case kNavigateBack:
    case kNavigateForward: {
        const int mask = id == kNavigateBack ? 1 : 2;
        OptionSlots* slots = CaretContext();
        if (!slots || (slots->Value(6) & mask) == 0) return true;
        EditCommand command(id == kNavigateBack ? cmd::CmdGoToPart2 : cmd::CmdGoToPart1);
        command.Execute(document_.CommandTarget());
        return true;
    }
    case kEditPaste: {
        // As the paste key: the best form the clipboard offers.
        EditCommand command(cmd::CmdPaste);
        command.Execute(document_.CommandTarget());
        return true;
    }
    case kFirstContextItem:
    case kFirstContextItem + 1: InsertLinesDialog(id == kFirstContextItem); return true;
    case kApplyTag: ApplyTagDialog(); return true;
    case kAutoSubstitution:
    case kPreamble:
    case kScratchWindow:
    case kDocumentInfo:
    case kEditFind:
    case kEditReplace:
    case kCitation:
    case kTarget:
    case kTexLink:
    case kHypertextLink:
    case kIndexEntry:
    case kFunctionName: OpenViewDialogFor(*this, id); return true;
    case kNote: OpenViewDialogFor(*this, kNoteDialog); return true;
    case kFormula: OpenViewDialogFor(*this, kFormulaDialog); return true;
    case kTexButton:
    case kButtonKind:
    case kTexField:
    case kHtmlField: ButtonDialog(id, nullptr); return true;
    case kHorizontalSpace:
    case kVerticalSpace:
    case kRule:
    case kBreak: SpaceDialog(id, nullptr); return true;
    case kSpellCheck: SpellCheckCommand(); return true;
    case kGoToMarker: GoToMarker(); return true;
    case kGoToNumber: GoToNumber(); return true;
    case kWholeObject: {
        EngineRequest request(req::ReqNodeAction121, document_.CommandTarget());
        ExecuteRequest(request);
        return true;
    }
    default: break;
    }
    // The command ids count from 0 and the tools from 1, hence the added one. This undoes the
    // numbering of ShownUserTools.
    if (InRange(id, kFirstUserTool, kLastUserTool)) {
        RunUserTool(static_cast<int>(id - kFirstUserTool) + 1);
        return true;
    }
    return false;
}

// ---- Object dialogs ---------------------------------------------------------------------------

void LumenwriteView::ObjectDialog(unsigned id, EngineRequest* invoking)
{
    std::int32_t changeFlag = 0;
    // Decides between two uses of the function. Without a request, or with 0 in its slot 0, a new
    // object is made and the dialog starts from the remembered settings. A non-zero slot 0 means
    // that an existing object is changed and the dialog starts from the request's slots. Matrix
    // and table are always insertions here.
    const bool change = invoking && invoking->GetInteger(0, changeFlag) && changeFlag != 0 && id != kMatrix && id != kTable;
    // The fallback is put into the value before the slot is read, so it stands when there is no
    // request or the slot supplies nothing.
    const auto argument = [invoking](int slot, std::int32_t fallback) {
        std::int32_t value = fallback;
        if (invoking) invoking->GetInteger(slot, value);
        return value;
    };
    std::vector<DialogField> fields;
    unsigned templateId = 0;
    const char* title = "";
    int kind = 0;
    switch (id) {
    case kBrackets:
        templateId = 6263, title = "Brackets", kind = 4;
        // The right delimiter is read with the mirrored numbering, so both fields hold plain
        // palette cells. The settings remember cells as well, not character codes, which is why
        // only the request's values are converted.
        fields = {
            Number("Left", change ? DelimiterIndex(argument(1, 0xE080), false) : ReadInt(setting::kBrackets, setting::kBracketsLeft, 0), 0,
                   22),
            Number("Right", change ? DelimiterIndex(argument(2, 0xE096), true) : ReadInt(setting::kBrackets, setting::kBracketsRight, 0), 0,
                   22)};
        break;
    case kOperator:
        templateId = 6283, title = "Large Operator", kind = 6;
        fields = {
            Number("Operator", change ? OperatorIndex(argument(1, 0)) : ReadInt(setting::kLargeOperator, setting::kLargeOperatorIndex, 0),
                   0, 17),
            Number("Limits", change ? argument(2, 0) : ReadInt(setting::kLargeOperator, setting::kLargeOperatorLimits, 0), 0, 0xFFFF),
            Number("Size", change ? argument(3, 0) : ReadInt(setting::kLargeOperator, setting::kLargeOperatorOperatorSize, 0), 0, 0xFFFF)};
        break;
    case kMatrix:
        templateId = 6272, title = "Matrix", kind = 2;
        fields = {Number("Rows", ReadInt(setting::kMatrix, setting::kMatrixRows, 2)),
                  Number("Columns", ReadInt(setting::kMatrix, setting::kMatrixColumns, 2)),
                  Number("Column alignment", ReadInt(setting::kMatrix, setting::kMatrixAlignment, 1)),
                  Number("Vertical position", ReadInt(setting::kMatrix, setting::kMatrixVerticalPosition, 1)),
                  Number("Fence", ReadInt(setting::kMatrix, setting::kMatrixFence, 0))};
        break;
    case kTable:
        templateId = 6272, title = "Table", kind = 18;
        // Only the first alignment is remembered; the second starts centred.
        fields = {Number("Rows", ReadInt(setting::kTable, setting::kTableRows, 4)),
                  Number("Columns", ReadInt(setting::kTable, setting::kTableColumns, 5)),
                  Number("Column alignment", ReadInt(setting::kTable, setting::kTableAlignment, 1)), Number("Vertical position", 1)};
        break;
    case kFraction:
        templateId = 6262, title = "Fraction", kind = 3;
        // The delimiter switch is read from whether slot 3 is filled, because slots 3 and 4 are
        // sent only for a fraction that has delimiters. A new fraction starts with the switch off,
        // though the last left and right cells are still offered.
        fields = {
            Number("Line", change ? argument(1, 1)
                                  : ReadInt(setting::kPortableLaTeXTypesettingOptions, setting::kPortableLaTeXTypesettingOptionsLine, 1)),
            Number("Size", change ? argument(2, 0)
                                  : ReadInt(setting::kPortableLaTeXTypesettingOptions, setting::kPortableLaTeXTypesettingOptionsSize, 0)),
            Flag("Delimiters", change && invoking->SlotType(3) != 0),
            Number("Left",
                   change ? DelimiterIndex(argument(3, 0xE080), false)
                          : ReadInt(setting::kPortableLaTeXTypesettingOptions, setting::kPortableLaTeXTypesettingOptionsLeft, 0),
                   0, 22),
            Number("Right",
                   change ? DelimiterIndex(argument(4, 0xE096), true)
                          : ReadInt(setting::kPortableLaTeXTypesettingOptions, setting::kPortableLaTeXTypesettingOptionsRight, 0),
                   0, 22)};
        break;
    case kLabel:
        templateId = 6277, title = "Label", kind = 11;
        fields = {Number("Below", change ? argument(1, 0) : ReadInt(setting::kLabel, setting::kLabelPosition, 0), 0, 1)};
        break;
    case kDecoration:
        templateId = 6284, title = "Decoration", kind = 9;
        fields = {Number("Decoration",
                         change ? DecorationIndex(argument(1, 0xF666)) : ReadInt(setting::kDecoration, setting::kDecorationIndex, 0), 0,
                         0xFF)};
        break;
    default: return;
    }
    // Whichever dialog runs, its answers are written back into the same fields, so the code after
    // it need not know which one was shown. The fields' positions are fixed by the switch above
    // and must match the ones used here and below. 1 means accepted.
    const auto ask = [&]() -> int {
        // The delimiter dialogs choose from palettes; the others are forms.
        if (id == kBrackets) {
            CBracketsDlg dialog(this, change, fields[0].number, fields[1].number);
            if (RunViewModal(dialog) != QDialog::Accepted) return 0;
            fields[0].number = dialog.LeftIndex();
            fields[1].number = dialog.RightCell();
            return 1;
        }
        if (id == kFraction) {
            CGenFractionDlg dialog(this, change, fields[0].number, fields[1].number, fields[2].number != 0, fields[3].number,
                                   fields[4].number);
            if (RunViewModal(dialog) != QDialog::Accepted) return 0;
            fields[0].number = dialog.Rule();
            fields[1].number = dialog.Size();
            fields[2].number = dialog.DelimitersOn() ? 1 : 0;
            fields[3].number = dialog.LeftIndex();
            fields[4].number = dialog.RightCell();
            return 1;
        }
        if (id == kOperator) {
            COperatorDlg dialog(this, change, fields[0].number, fields[1].number, fields[2].number);
            if (RunViewModal(dialog) != QDialog::Accepted) return 0;
            fields[0].number = dialog.Symbol();
            fields[1].number = dialog.Limits();
            fields[2].number = dialog.Size();
            return 1;
        }
        if (id == kMatrix || id == kTable) {
            // The editor's grid limits bound the rows and the columns.
            const bool table = id == kTable;
            // A table has four fields and a matrix five. The fence is therefore read and written
            // back for a matrix alone; the fifth field does not exist for a table.
            CInsertMatrixDlg dialog(this, fields[0].number, fields[1].number, fields[2].number, fields[3].number,
                                    table ? 0 : fields[4].number, ReadInt(setting::kEditing, setting::kEditingMaxMatrixRows, 10),
                                    ReadInt(setting::kEditing, setting::kEditingMaxMatrixColumns, 10), table);
            if (RunViewModal(dialog) != QDialog::Accepted) return 0;
            fields[0].number = dialog.Rows();
            fields[1].number = dialog.Columns();
            fields[2].number = dialog.ColumnAlign();
            fields[3].number = dialog.Vertical();
            if (!table) fields[4].number = dialog.Fence();
            return 1;
        }
        if (id == kLabel) {
            CLabelDlg dialog(this, change, fields[0].number);
            if (RunViewModal(dialog) != QDialog::Accepted) return 0;
            fields[0].number = dialog.Position();
            return 1;
        }
        if (id == kDecoration) {
            CBitmapChoiceDlg dialog(this, change, fields[0].number);
            if (RunViewModal(dialog) != QDialog::Accepted) return 0;
            fields[0].number = dialog.Chosen();
            return 1;
        }
        return AskViewForm(this, templateId, title, fields);
    };
    // Left before anything is written, so a cancelled dialog changes neither the settings nor the
    // document.
    if (DoModalFromView(ask) != 1) return;
    const auto value = [&fields](std::size_t i) { return fields[i].number; };
    // Request 14 changes the object at hand and 11 inserts one, a choice that the other dialogs
    // here make too. The kind in slot 0 was set together with the fields above.
    EngineRequest request(change ? 14 : 11, document_.CommandTarget());
    request.SetPair(0, IdPair(kind, 1));
    switch (id) {
    case kBrackets:
        // The choice is remembered after changing an existing pair too, so it becomes the start
        // for the next new one. The settings get the cells and the request gets the codes: cells 0
        // and 0 are stored as 0 and 0 but sent as 0xE080 and 0xE096.
        WriteInt(setting::kBrackets, setting::kBracketsLeft, value(0));
        WriteInt(setting::kBrackets, setting::kBracketsRight, value(1));
        request.SetInteger(1, DelimiterCode(value(0), false));
        request.SetInteger(2, DelimiterCode(value(1), true));
        break;
    case kOperator:
        WriteInt(setting::kLargeOperator, setting::kLargeOperatorIndex, value(0));
        WriteInt(setting::kLargeOperator, setting::kLargeOperatorLimits, value(1));
        WriteInt(setting::kLargeOperator, setting::kLargeOperatorOperatorSize, value(2));
        request.SetInteger(1, OperatorCode(value(0)));
        request.SetInteger(2, value(1) & 0xFFFF);
        request.SetInteger(3, value(2) & 0xFFFF);
        break;
    case kMatrix:
        // Relies on five consecutive setting keys in the order of the fields: rows, columns,
        // column alignment, vertical position, fence. A field put in between would shift the
        // values to other keys.
        for (int i = 0; i < 5; ++i) WriteInt(setting::kMatrix, setting::kMatrixRows + i, value(static_cast<std::size_t>(i)));
        request.SetInteger(1, value(0));
        request.SetInteger(2, value(1));
        // The dialog counts alignments from 0 and the request from 1, so the remembered default 1
        // is sent as 2. The vertical position in the next slot is shifted in the same way.
        request.SetInteger(3, value(2) + 1);
        request.SetInteger(4, value(3) + 1);
        request.SetInteger(5, value(4));
        break;
    case kTable:
        // Three keys instead of five: a table's vertical position is not remembered and it has no
        // fence.
        for (int i = 0; i < 3; ++i) WriteInt(setting::kTable, setting::kTableRows + i, value(static_cast<std::size_t>(i)));
        request.SetInteger(1, value(0));
        request.SetInteger(2, value(1));
        request.SetInteger(3, value(2) + 1);
        request.SetInteger(4, value(3) + 1);
        break;
    case kFraction:
        WriteInt(setting::kPortableLaTeXTypesettingOptions, setting::kPortableLaTeXTypesettingOptionsLine, value(0));
        WriteInt(setting::kPortableLaTeXTypesettingOptions, setting::kPortableLaTeXTypesettingOptionsSize, value(1));
        WriteInt(setting::kPortableLaTeXTypesettingOptions, setting::kPortableLaTeXTypesettingOptionsLeft, value(3));
        WriteInt(setting::kPortableLaTeXTypesettingOptions, setting::kPortableLaTeXTypesettingOptionsRight, value(4));
        request.SetInteger(1, value(0));
        request.SetInteger(2, value(1));
        // Slots 3 and 4 are left empty when delimiters are off, and that emptiness is how the
        // dialog later recognizes a fraction without them. The cells themselves were stored above
        // in either case, so they come back when the user turns delimiters on again.
        if (value(2)) {
            request.SetInteger(3, DelimiterCode(value(3), false));
            request.SetInteger(4, DelimiterCode(value(4), true));
        }
        break;
    case kLabel:
        WriteInt(setting::kLabel, setting::kLabelPosition, value(0));
        request.SetInteger(1, value(0) ? 1 : 0);
        break;
    case kDecoration:
        WriteInt(setting::kDecoration, setting::kDecorationIndex, value(0));
        request.SetInteger(1, DecorationCode(value(0)));
        // Slot 2 separates the first seven decorations from the rest: index 6 is sent as 0xF66C
        // with 1, index 7 as 0xF66D with 0.
        request.SetInteger(2, value(0) <= 6 ? 1 : 0);
        break;
    default: break;
    }
    ExecuteRequest(request);
}

// ---- Dialogs of edit requests -----------------------------------------------------------------

namespace {

// The codes of requests that open one of the view's object dialogs.
bool IsEditDialogCode(const EngineRequest& request)
{
    // Slots 1 and 2 are read before the switch because two codes depend on them. A button counts
    // for types 2, 3, 6 and 16, and a function for any form but 0xF6FF, which IsUnitProperties
    // claims. RunEditCode rejects a code that is missing here before its own switch, so a new
    // dialog needs an entry in both places.
    const std::int32_t code = request.Code();
    std::int32_t buttonType = 0;
    request.GetInteger(1, buttonType);
    std::int32_t functionForm = 0;
    request.GetInteger(2, functionForm);
    switch (code) {
    case req::ReqButtonProperties: return buttonType == 2 || buttonType == 3 || buttonType == 6 || buttonType == 16;
    case req::ReqFunctionProperties: return functionForm != 0xF6FF;
    case req::ReqFractionProperties:
    case req::ReqTexFieldProperties:
    case req::ReqHtmlFieldProperties:
    case req::ReqGridDisplayProperties:
    case req::ReqLeadinSettings:
    case req::ReqTableProperties:
    case req::ReqButtonKindProperties:
    case req::ReqLeadinTitle:
    case req::ReqIndexEntryProperties:
    case req::ReqApplyTagDialog:
    case req::ReqCounterStartValues:
    case req::ReqGridCellProperties:
    case req::ReqTexLinkProperties:
    case req::ReqZksLinkProperties:
    case req::ReqTargetProperties:
    case req::ReqFieldProperties:
    case req::ReqFenceProperties:
    case req::ReqOperatorProperties:
    case req::ReqDecorProperties:
    case req::ReqLabelProperties:
    case req::ReqSpecialCharProperties:
    case req::ReqMatrixAlignment:
    case req::ReqSpaceProperties:
    case req::ReqVerticalSpaceProperties:
    case req::ReqRuleProperties:
    case req::ReqBreakProperties:
    case req::ReqFractionDefaults:
    case req::ReqRadicalProperties:
    case req::ReqFormulaProperties:
    case req::ReqContainer102:
    case req::ReqEditSubDocument:
    case req::ReqEditBibliography: return true;
    default: return false;
    }
}

// The properties of a unit (a function object of the unit form): they go
// to the main frame's unit panel.
bool IsUnitProperties(const EngineRequest& request)
{
    // The form has to be present in slot 2 as well as equal to 0xF6FF; a function request without
    // it is an ordinary function and goes to the function name dialog.
    std::int32_t functionForm = 0;
    return request.Code() == req::ReqFunctionProperties && request.GetInteger(2, functionForm) && functionForm == 0xF6FF;
}

}  // namespace

bool LumenwriteView::OpensFromProperties(const EngineRequest& request)
{
    // Tells whether a request would lead to a dialog, without opening one. It answers for the same
    // requests that RunEditCode acts on, so a case added there belongs here too; otherwise
    // Properties would stay disabled for that object. A unit counts only while the host has its
    // panel, and a frame only with a block in slot 1.
    if (IsEditDialogCode(request) || request.Code() == req::ReqNote || request.Code() == req::ReqFormulaProperties) return true;
    if (IsUnitProperties(request)) {
        DocumentHost* host = GetDocumentHost();
        return host && host->HasDialog6462();
    }
    // A frame's sheet (a plot's, or any other frame's).
    void* block = nullptr;
    if (request.Code() == req::ReqFrameProperties) return request.GetPointer(1, block) && block;
    // An object that acts itself (a plot opened in its viewer) hands the
    // probe the properties request back.
    return request.Code() == req::ReqProperties;
}

bool LumenwriteView::HasPropertiesAtCaret()
{
    if (!controller_) return false;
    // The tool bar asks after every key: the probe runs once for a caret
    // place and document state, and its answer stands until either changes.
    const std::string key = std::string(controller_->Caret().WriteLocation().c_str()) + '|' +
                            std::to_string(reinterpret_cast<std::uintptr_t>(controller_->CurrentRecord()));
    // The stored answer is used as long as both the caret's written location and the current
    // record's address are the same. Leaving out the record would keep an old answer after an edit
    // that does not move the caret.
    if (propertiesProbe_.valid && propertiesProbe_.key == key) return propertiesProbe_.answer;
    bool answer = false;
    {
        // A request at the caret spends what typing there waits for (the
        // switch to mathematics made before the first character): this one
        // only asks, and puts it back.
        TextDrawState* typingState = controller_->Display() ? controller_->Display()->DrawState() : nullptr;
        TextDrawState::Typing typing;
        if (typingState) typing = typingState->SavedTyping();
        // While the probe lives, the request's follow-up requests are collected in it instead of
        // opening their dialogs, and its block ends before the answer is stored. The controller is
        // called directly here. One collected request that leads to a dialog is enough to enable
        // Properties.
        RequestProbe probe;
        EngineRequest ask(req::ReqProperties, document_.CommandTarget());
        controller_->Execute(ask);
        if (typingState) typingState->RestoreTyping(std::move(typing));
        for (const auto& routed : probe.Routed())
            if (OpensFromProperties(*routed)) answer = true;
    }
    propertiesProbe_ = {true, key, answer};
    return answer;
}

bool LumenwriteView::RunEditCode(EngineRequest& request)
{
    const std::int32_t code = request.Code();
    std::int32_t buttonType = 0;
    request.GetInteger(1, buttonType);
    // Tested before IsEditDialogCode, which leaves units out. The return value tells whether the
    // request was taken: false when there is no panel to show, true after the panel was shown or
    // the user was warned that the document may not change.
    if (IsUnitProperties(request)) {
        DocumentHost* host = GetDocumentHost();
        if (!host || !host->HasDialog6462()) return false;
        if (!MayChange()) ShowAlert(AlertWarning, alertid::kReadOnly, document_.GetDocumentPath(true).c_str());
        else host->ShowDialog6462(&request);
        return true;
    }
    if (code == req::ReqNote) {
        // A click on a note, or a note of a document that may not change
        // (or is still being read), is shown to be read; otherwise its
        // dialog edits it.
        std::int32_t how = 0;
        request.GetInteger(0, how);
        const bool reading = document_.File() && document_.File()->IsLoading();
        // Reading wins over editing: a note in a document that may not change is still opened, in
        // the viewer, instead of being refused with a warning as the other objects are. That is
        // why notes are handled before the common read-only test below.
        if (how == 2 || reading || !MayChange()) OpenViewDialogFor(*this, kResultViewer, &request);
        else OpenViewDialogFor(*this, kNoteDialog, &request);
        return true;
    }
    if (code == req::ReqFrameProperties) {
        // A frame's sheet (a plot frame's is the computation's).
        if (!MayChange()) {
            ShowAlert(AlertWarning, alertid::kReadOnly, document_.GetDocumentPath(true).c_str());
            return true;
        }
        return OpenFramePropertiesSheet(*this, request);
    }
    if (code == req::ReqSpacePreset || code == req::ReqSpacePresetOptions) {
        // A document that may not change gets no space, and no question.
        if (MayChange()) AutomaticSpace(request);
        return true;
    }
    // False hands the request back as not one of the view's dialogs. Whatever passes this test is
    // answered with true below or in the read-only branch.
    if (!IsEditDialogCode(request)) return false;
    // Every one of them ends in a change of the document.
    if (!MayChange()) {
        ShowAlert(AlertWarning, alertid::kReadOnly, document_.GetDocumentPath(true).c_str());
        return true;
    }
    // Most cases hand on the invoking request, from which the dialog takes its starting values.
    // The menu commands reach the same dialogs with a null request, so one function serves both
    // inserting and changing.
    switch (code) {
    case req::ReqFractionProperties: ObjectDialog(kFraction, &request); return true;
    case req::ReqFenceProperties: ObjectDialog(kBrackets, &request); return true;
    case req::ReqOperatorProperties: ObjectDialog(kOperator, &request); return true;
    case req::ReqDecorProperties: ObjectDialog(kDecoration, &request); return true;
    case req::ReqLabelProperties: ObjectDialog(kLabel, &request); return true;
    case req::ReqTexFieldProperties: ButtonDialog(kTexField, &request); return true;
    case req::ReqHtmlFieldProperties: ButtonDialog(kHtmlField, &request); return true;
    case req::ReqButtonProperties:
        // Type 6 is taken and left as it is; 2 and 16 are citations.
        if (buttonType == 3) ButtonDialog(kTexButton, &request);
        if (buttonType == 2 || buttonType == 16) OpenViewDialogFor(*this, kCitation, &request);
        return true;
    case req::ReqContainer102: SwitchDialog(request); return true;
    // A display's properties: the dialog holds an editing view for a row's tag.
    case req::ReqGridDisplayProperties: OpenViewDialogFor(*this, kDisplayPropertiesDialog, &request); return true;
    case req::ReqButtonKindProperties: ButtonDialog(kButtonKind, &request); return true;
    case req::ReqFieldProperties: FormFieldDialog(request); return true;
    case req::ReqFunctionProperties: OpenViewDialogFor(*this, kFunctionName, &request); return true;
    case req::ReqApplyTagDialog: ApplyTagDialog(); return true;
    case req::ReqSpecialCharProperties: AccentDialog(request); return true;
    case req::ReqCounterStartValues: CounterStartDialog(request); return true;
    case req::ReqSpaceProperties: SpaceDialog(kHorizontalSpace, &request); return true;
    case req::ReqVerticalSpaceProperties: SpaceDialog(kVerticalSpace, &request); return true;
    case req::ReqRuleProperties: SpaceDialog(kRule, &request); return true;
    case req::ReqBreakProperties: SpaceDialog(kBreak, &request); return true;
    case req::ReqFractionDefaults: FractionStyleDialog(request); return true;
    case req::ReqMatrixAlignment: MatrixAlignmentDialog(request); return true;
    case req::ReqTableProperties: TablePropertiesSheet(request); return true;
    case req::ReqRadicalProperties: RadicalDialog(request); return true;
    case req::ReqEditSubDocument: EditSubDocument(&request); return true;
    case req::ReqEditBibliography: EditBibliography(&request); return true;
    // A target's name, kind and text: the dialog holds an editing view.
    case req::ReqTargetProperties: OpenViewDialogFor(*this, kTarget, &request); return true;
    // A link's text, reference and file: the same, for links.
    case req::ReqTexLinkProperties: OpenViewDialogFor(*this, kTexLink, &request); return true;
    case req::ReqZksLinkProperties: OpenViewDialogFor(*this, kHypertextLink, &request); return true;
    // An index entry's levels, printed forms and reference.
    case req::ReqIndexEntryProperties: OpenViewDialogFor(*this, kIndexEntry, &request); return true;
    // A cell shown as one item: its content in an editing view.
    case req::ReqGridCellProperties: OpenViewDialogFor(*this, kCellContentDialog, &request); return true;
    case req::ReqLeadinTitle: OpenViewDialogFor(*this, kLeadinDialog, &request); return true;
    // The lead-ins of a nested structure's levels.
    case req::ReqLeadinSettings: OpenViewDialogFor(*this, kLeadinLevelsDialog, &request); return true;
    case req::ReqFormulaProperties: OpenViewDialogFor(*this, kFormulaDialog, &request); return true;
    default: return false;
    }
}

void LumenwriteView::InsertLinesDialog(bool rows)
{
    // The executor tells what grid the caret is in.
    EngineRequest ask(req::ReqQueryObjectKind, document_.CommandTarget());
    // Slot 1 carries the question, 0 for rows and 1 for columns, and the answer comes back in the
    // same request: the kind in slot 0 and a pointer to the grid's description in slot 1. Kind 2
    // is a matrix and 18 a table; anything else means that the caret is in no grid, and nothing
    // happens.
    ask.SetInteger(1, rows ? 0 : 1);
    ExecuteRequest(ask);
    std::int32_t kind = 0;
    if (!ask.GetInteger(0, kind) || (kind != 2 && kind != 18)) return;
    void* described = nullptr;
    const auto* info = ask.GetPointer(1, described) ? static_cast<const GridSelectionInfo*>(described) : nullptr;
    if (!info) return;
    CInsertRowsColsDlg::Grid grid;
    grid.rows = info->rowCount;
    grid.columns = info->columnCount;
    grid.firstColumn = info->range.firstColumn;
    grid.firstRow = info->range.firstRow;
    grid.endColumn = info->range.endColumn;
    grid.endRow = info->range.endRow;
    // A grid already at the editor's limit takes no more.
    const int count = rows ? grid.rows : grid.columns;
    const int limit = rows ? ReadInt(setting::kEditing, setting::kEditingMaxMatrixRows, 10)
                           : ReadInt(setting::kEditing, setting::kEditingMaxMatrixColumns, 10);
    if (count >= limit) {
        ShowAlert(AlertInfo, rows ? alertid::kTooManyRows : alertid::kTooManyColumns, std::to_string(count).c_str());
        return;
    }
    // The dialog is told how many lines may still be added. With 8 rows and a limit of 10 that is
    // 2; at 10 the function has already returned with a message, so the number passed is at least
    // 1.
    CInsertRowsColsDlg dialog(this, rows, grid, limit - count);
    if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    EngineRequest request(req::ReqModifyObject, document_.CommandTarget());
    // The kind found by the question is sent back, so one request serves matrices and tables. Slot
    // 7 again says rows or columns, slot 8 the place and slot 9 how many.
    request.SetPair(0, IdPair(kind, 1));
    request.SetInteger(7, rows ? 0 : 1);
    request.SetInteger(8, dialog.Position() & 0xFFFF);
    request.SetInteger(9, dialog.Count());
    ExecuteRequest(request);
}

void LumenwriteView::ButtonDialog(unsigned id, EngineRequest* invoking)
{
    TextString initial;
    if (invoking) invoking->GetTextString(2, initial);
    std::int32_t type = 0, changeFlag = 0;
    if (invoking) invoking->GetInteger(1, type);
    if (invoking) invoking->GetInteger(0, changeFlag);
    // For a TeX button and a button kind any invoking request means a change. The two field
    // commands narrow this below: they may be invoked for a new field too, and then slot 0 is 0.
    bool change = invoking != nullptr;
    std::vector<DialogField> fields;
    // The wider choice of kinds: for documents with hyperlinks, or a button
    // already of one of the kinds only that choice offers.
    const bool extended = id == kButtonKind && (document_.UsesHyperlinks() || (type >= 21 && type <= 23));
    switch (id) {
    case kTexButton:
    case kButtonKind: break;
    case kTexField:
    case kHtmlField: {
        change = invoking && changeFlag != 0;
        TextString second;
        if (invoking) invoking->GetTextString(3, second);
        fields = {Text("Label", initial.c_str()), Text("Code", second.c_str())};
        break;
    }
    default: return;
    }
    if (id == kTexButton) {
        // The keys the document has already, for the choice and against doubles.
        ByteBuffer list;
        // The list holds two zero-terminated strings for each entry, and only the first is wanted.
        // The loop takes one, then steps over its partner, and stops at the end of the data even
        // if the count is larger. The bytes a, 0, x, 0, b, 0, y, 0 with count 2 give the names a
        // and b.
        const int count = document_.ListTargets(list, 61);
        std::vector<std::string> names;
        const char* at = list.GetData();
        const char* end = at ? at + list.GetLength() : nullptr;
        for (int i = 0; at && at < end && i < count; ++i) {
            names.emplace_back(at);
            at += names.back().size() + 1;
            if (at < end) at += std::strlen(at) + 1;
        }
        CTexButtonNameDlg dialog(this, change ? 6 : 1, initial.c_str(), names);
        if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
        EngineRequest request(change ? 14 : 11, document_.CommandTarget());
        request.SetPair(0, IdPair(12, 1));
        // Pair (12, 1) names a button and slot 1 its type. Type 3 is the one that RunEditCode
        // brings back to this same dialog.
        request.SetInteger(1, 3);
        request.SetTextString(2, TextString(dialog.Name().c_str()));
        ExecuteRequest(request);
        return;
    }
    if (id == kButtonKind) {
        // The names the reference may point to: the document's list 60.
        ByteBuffer list;
        const int count = document_.ListTargets(list, 60);
        std::vector<std::string> names;
        const char* at = list.GetData();
        const char* end = at ? at + list.GetLength() : nullptr;
        for (int i = 0; at && at < end && i < count; ++i) {
            names.emplace_back(at);
            at += names.back().size() + 1;
            if (at < end) at += std::strlen(at) + 1;
        }
        // A new button starts with type 5; a changed one with the type from slot 1. The type
        // finally sent is the dialog's answer, so a change may turn one kind into another.
        CTexButtonRefDlg dialog(this, change, extended, invoking ? type : 5, initial.c_str(), names);
        if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
        EngineRequest request(change ? 14 : 11, document_.CommandTarget());
        request.SetPair(0, IdPair(12, 1));
        request.SetInteger(1, dialog.Code());
        request.SetTextString(2, TextString(dialog.Name().c_str()));
        ExecuteRequest(request);
        return;
    }
    if (id == kTexField || id == kHtmlField) {
        // An HTML field is one by its command or by its type.
        std::int32_t buttonType = 0;
        if (invoking) invoking->GetInteger(7, buttonType);
        const bool html = id == kHtmlField || buttonType == 63258;
        std::int32_t asked = 0;
        if (invoking) invoking->GetInteger(0, asked);
        CTexButtonDlg dialog(this, change, html, type != 0, fields[0].text, fields[1].text, asked == 2);
        if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
        EngineRequest request(change ? 14 : 11, document_.CommandTarget());
        request.SetPair(0, IdPair(12, 1));
        // One slot holds two facts: 24 stands for an HTML field, and for a TeX field 1 or 0 says
        // whether its label is shown. The dialog above got its starting value for the label from
        // the same slot, as type != 0.
        request.SetInteger(1, html ? 24 : (dialog.ShowLabel() ? 1 : 0));
        request.SetTextString(2, TextString(dialog.Label().c_str()));
        request.SetTextString(3, TextString(dialog.Code().c_str()));
        ExecuteRequest(request);
        return;
    }
}

void LumenwriteView::FormFieldDialog(EngineRequest& invoking)
{
    // Slot 0: the field's record.
    void* given = nullptr;
    // Without a record in slot 0 there is nothing to edit. The record's values are copied into the
    // dialog's own, so the field itself is changed by the request at the end and stays as it is
    // when the dialog is cancelled.
    if (!invoking.GetPointer(0, given) || !given) return;
    const auto* field = static_cast<const FormFieldData*>(given);
    constexpr int kSection = 1124;
    CFormFieldDlg::Values values;
    values.name = field->name.c_str();
    values.value = field->value.c_str();
    values.picture = field->source.c_str();
    // The record stores a type code while the dialog counts from 0, so the first code is
    // subtracted here and added again in the request. A size of 0 means that none is set and is
    // shown as the remembered size, or 20.
    values.type = field->type - CFormFieldDlg::kFirstTypeCode;
    values.size = field->size != 0 ? static_cast<int>(field->size) : ReadInt(kSection, 1126, 20);
    values.folder = values.picture.empty() ? viewfiles::ReadText(kSection, 1130)
                                           : std::filesystem::path(values.picture).parent_path().string();
    // The names the document's fields have, for the choice.
    std::vector<std::string> names;
    if (DocumentFormFields* fields = document_.File() ? document_.File()->FormFields() : nullptr) {
        ByteBuffer list;
        // Here each entry is a single string, unlike the paired lists in ButtonDialog, so the loop
        // steps over one terminator per name.
        const int count = fields->ListNames(list, nullptr);
        const char* at = list.GetData();
        const char* end = at ? at + list.GetLength() : nullptr;
        for (int i = 0; at && at < end && i < count; ++i) {
            names.emplace_back(at);
            at += names.back().size() + 1;
        }
    }
    CFormFieldDlg dialog(this, true, values, names);
    if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    // A changed field leaves the defaults of new fields alone.
    const CFormFieldDlg::Values& chosen = dialog.Result();
    EngineRequest request(req::ReqModifyObject, document_.CommandTarget());
    request.SetPair(0, IdPair(21, 1));
    request.SetInteger(1, CFormFieldDlg::kFirstTypeCode + chosen.type);
    request.SetTextString(2, TextString(chosen.name.c_str()));
    request.SetTextString(3, TextString(chosen.value.c_str()));
    request.SetTextString(4, TextString(chosen.picture.c_str()));
    request.SetInteger(5, chosen.size);
    ExecuteRequest(request);
}

void LumenwriteView::ApplyTagDialog()
{
    TagPropertyStore* tags = document_.Tags();
    if (!tags) return;
    // Every tag the document has, of the kinds the view applies.
    const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    ByteBuffer names;
    std::vector<int> ids;
    const int count = tags->CollectTags(kinds, nullptr, 0, names, ids);
    std::vector<std::string> lines;
    const char* text = names.GetData();
    for (int i = 0; i < count && text; ++i) {
        lines.emplace_back(text);
        text += lines.back().size() + 1;
    }
    CTagListDlg dialog(this, lines);
    if (DoModalFromView([&] { return RunViewModal(dialog); }) != QDialog::Accepted) return;
    // The list shows a tag's name, a tab and its keys: the name counts.
    const std::string name = dialog.Chosen().substr(0, dialog.Chosen().find('\t'));
    const int tag = tags->FindTagByName(TextString(name.c_str()));
    if (tag <= 0) return;
    ApplyTagByName(TextString(name.c_str()), tags->GetTagKind(tag));
}

void LumenwriteView::ApplyTagByName(const TextString& name, int kind)
{
    EngineRequest request(document_.CommandTarget());
    // The kind under which the tag is weighed against the document's restrictions. It starts as
    // the tag's own kind and is replaced where several kinds share one rule: text tags 1 and 2
    // count as 1, and the two "none" entries count as the kind they take away.
    int counted = kind;
    if (kind >= 5 && kind <= 9) {
        request.SetCode(req::ReqParagraphOp28);
        request.SetInteger(1, kind);
        request.SetTextString(0, name);
    } else if (kind == 3 || kind == 4) {
        request.SetCode(req::ReqParagraphOp29);
        request.SetInteger(1, kind);
        request.SetTextString(0, name);
    } else if (kind == 1 || kind == 2) {
        // The slots are the other way round from the two requests above: here slot 0 holds the
        // operation and slot 1 the name.
        request.SetCode(req::ReqSetMathMode);
        request.SetInteger(0, 4);
        request.SetTextString(1, name);
        counted = 1;
    } else if (name == GetResText(stringid::kNoEnvironmentEntry)) {
        request.SetCode(req::ReqParagraphOp22);
        counted = 6;
    } else if (name == GetResText(stringid::kNoTextTagEntry)) {
        request.SetCode(req::ReqSetMathMode);
        request.SetInteger(0, 8);
        counted = 1;
    } else {
        return;
    }
    // A document in a dialog's field may refuse some kinds of tags.
    const std::int32_t restricted = document_.GetKind();
    // Each bit forbids one group: 0x4 kind 4, 0x8 kinds 1 and 2, 0x10 kinds 5 to 9, 0x20 kinds 3
    // and 4. With 0x10 set, an environment of kind 7 is refused, and so is the entry that removes
    // environments, since it counts as 6. A refused tag is dropped without a message.
    if (((restricted & 0x4) && counted == 4) || ((restricted & 0x8) && (counted == 1 || counted == 2)) ||
        ((restricted & 0x10) && counted >= 5 && counted <= 9) || ((restricted & 0x20) && (counted == 3 || counted == 4)))
        return;
    ExecuteRequest(request);
}

void LumenwriteView::RadicalDialog(EngineRequest& invoking)
{
    // Slot 2 chooses between two jobs. Non-zero edits the default that OnViewCommand reads when it
    // inserts a radical, and the document is left alone; zero changes the radical at hand through
    // a request.
    std::int32_t value = 0, defaults = 0;
    invoking.GetInteger(1, value);
    invoking.GetInteger(2, defaults);
    CRadicalDlg dialog(this, defaults != 0 ? 2 : 1, value);
    if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    if (defaults) {
        // Only the default of new radicals changes.
        WriteInt(setting::kRadical, setting::kRadicalValue, dialog.Form());
        return;
    }
    EngineRequest request(req::ReqModifyObject, document_.CommandTarget());
    request.SetPair(0, IdPair(5, 1));
    request.SetInteger(1, dialog.Form());
    ExecuteRequest(request);
}

void LumenwriteView::FractionStyleDialog(EngineRequest& invoking)
{
    // The starting values 1 and 0 are the same as the fallbacks used when a new fraction is
    // inserted, so a request without these slots shows what an insertion would give. Slot 3 plays
    // the part that slot 2 has for radicals.
    std::int32_t first = 1, second = 0, defaults = 0;
    invoking.GetInteger(1, first);
    invoking.GetInteger(2, second);
    invoking.GetInteger(3, defaults);
    CFractionDlg dialog(this, first, second, defaults != 0);
    if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    if (defaults) {
        WriteInt(setting::kFractionStyle, setting::kFractionStyleLine, dialog.Bar());
        WriteInt(setting::kFractionStyle, setting::kFractionStyleSize, dialog.Size());
        return;
    }
    EngineRequest request(req::ReqModifyObject, document_.CommandTarget());
    request.SetPair(0, IdPair(3, 1));
    request.SetInteger(1, dialog.Bar());
    request.SetInteger(2, dialog.Size());
    ExecuteRequest(request);
}

void LumenwriteView::TablePropertiesSheet(EngineRequest& request)
{
    // Slot 7 names the answers' object: a table.
    request.SetInteger(7, 1);
    // The sheet sends its changes through the function given to it, so the answer of the modal run
    // is not needed and no request is built here. The callback uses this view and ends with the
    // sheet, a local object.
    CRevTable sheet(request, this, [this](EngineRequest& change) { ExecuteRequest(change); });
    DoModalFromView([&] { return RunViewModal(sheet) == QDialog::Accepted ? 1 : 0; });
}

void LumenwriteView::MatrixAlignmentDialog(EngineRequest& request)
{
    // Slot 0: which part of the matrix is selected (2 all rows, 4 all
    // columns); slot 3: the column alignment and the baseline, 1-3 each, in
    // the high and low halves; slot 10: the fence.
    request.SetInteger(7, 0);
    // Everything needed is read before the invoking request is turned into the answer: slot 0 is
    // overwritten with the object's pair below, and the selection moves to slot 1.
    std::int32_t selection = 0, alignments = 0, fence = 0;
    request.GetInteger(0, selection);
    request.GetInteger(3, alignments);
    request.GetInteger(10, fence);
    // Bits 2 and 4 together mean that both all rows and all columns are selected, that is, the
    // whole matrix.
    const bool whole = (selection & 6) == 6;
    const int column = (alignments >> 16) & 0xFFFF, baseline = alignments & 0xFFFF;
    // The request counts from 1 and the dialog from 0, with -1 for no choice. 0x00020001 is column
    // 2 and baseline 1, shown as 1 and 0; a half outside 1 to 3 shows nothing selected. On the way
    // back one is added to each, which gives 0x00020001 again, and -1 becomes 0.
    CAlignmentDlg dialog(this, whole, column >= 1 && column <= 3 ? column - 1 : -1, baseline >= 1 && baseline <= 3 ? baseline - 1 : -1,
                         fence);
    if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    request.SetCode(req::ReqModifyObject);
    request.SetInteger(1, selection);
    request.SetPair(0, IdPair(2, 1));
    request.SetInteger(7, 2);
    // Both halves are sent, each as its index plus one (0: neither).
    request.SetInteger(8, ((dialog.Column() + 1) << 16) | ((dialog.Baseline() + 1) & 0xFFFF));
    request.SetInteger(10, dialog.Fence());
    ExecuteRequest(request);
}

void LumenwriteView::SwitchDialog(EngineRequest& invoking)
{
    std::int32_t flag = 0;
    invoking.GetInteger(1, flag);
    CTwoChoiceDlg dialog(this);
    // The dialog's first answer, 0, stands for a set flag, so the number is turned round here and
    // turned back in the request. Accepting the dialog untouched sends 1 for a non-zero flag and 0
    // for zero.
    dialog.SetAnswer(flag != 0 ? 0 : 1);
    if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    EngineRequest request(req::ReqNodeAction24, document_.CommandTarget());
    request.SetInteger(1, dialog.Answer() == 0 ? 1 : 0);
    ExecuteRequest(request);
}

void LumenwriteView::AccentDialog(EngineRequest& invoking)
{
    std::int32_t length = 0;
    invoking.GetInteger(2, length);
    std::u16string chars;
    // Lengths of 1 to 63 are read; any other length, or a failed read, leaves the string empty,
    // and the function ends at the test of the base. One place more than the length is reserved
    // for the read and cut off afterwards, so that the terminator is not taken for a mark.
    if (length > 0 && length < 64) {
        chars.resize(static_cast<std::size_t>(length) + 1);  // room for the terminating zero
        if (invoking.GetWideString(1, chars.data(), length + 1)) chars.resize(static_cast<std::size_t>(length));
        else chars.clear();
    }
    AccentedChar value = ReadAccentedChar(chars);
    if (!value.base) return;
    CAccentDlg dialog(this, value.negated, value.accent);
    if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    value.negated = dialog.Negated();
    value.accent = dialog.Accent();
    const std::u16string sent = WriteAccentedChar(value);
    EngineRequest request(req::ReqModifyObject, document_.CommandTarget());
    // The base character itself stands in the pair where other dialogs put an object kind, with 0
    // as the second number. The whole sequence follows in slot 1 and its new length in slot 2,
    // which can differ from the length received.
    request.SetPair(0, IdPair(value.base, 0));
    request.SetWideString(1, sent.data(), static_cast<int>(sent.size()));
    request.SetInteger(2, static_cast<std::int32_t>(sent.size()));
    ExecuteRequest(request);
}

void LumenwriteView::CounterStartDialog(EngineRequest& request)
{
    DocumentProperties* properties = document_.GetDocumentProperties();
    if (!properties) return;
    // The dialog works on the document's own properties, so there is no request to send; the
    // document only has to be marked as modified, and only if something changed. Slot 0 of the
    // invoking request is set after an accepted dialog alone.
    CCounterStartDlg dialog(this, *properties);
    if (DoModalFromView([&] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    if (dialog.Changed()) document_.MarkPropertiesModified();
    request.SetInteger(0, 0);
}

// ---- Markers and numbers -----------------------------------------------------------------------

void LumenwriteView::GoToMarker()
{
    // The prompt that offers the document's names is made above this
    // library; this form stands in without it.
    if (OpenViewDialogFor(*this, kGoToMarker)) return;
    // The selected text is offered as the marker's name, so a marker that is written out in the
    // document can be selected and followed. Blanks around the name are cut off before it is sent.
    std::string selected;
    if (HasSelection()) selected = SelectionText();
    std::vector<DialogField> fields = {Text("Marker", selected)};
    if (DoModalFromView([&] { return AskViewForm(this, 6408, "Go to Marker", fields); }) != 1) return;
    EngineRequest request(req::ReqGoToLink, document_.CommandTarget());
    request.SetTextString(0, TextString(""));
    TextString name(fields[0].text.c_str());
    name.Trim();
    request.SetTextString(1, name);
    ExecuteRequest(request);
}

void LumenwriteView::GoToNumber()
{
    if (!controller_) return;
    // The executor counts the document's parts: the caret's and the last.
    int current = 0, count = 0;
    // CountParts dereferences the caret's cursor, so the cursor must be tested first; the order of
    // these conditions matters.
    if (!controller_->Caret().Cursor() || !CountParts(current, count) || count <= 0) return;
    CNumberPromptDlg prompt(this, current, count);
    if (DoModalFromView([&] { return RunViewModal(prompt) == QDialog::Accepted ? 1 : 0; }) != 1) return;
    EngineRequest request(req::ReqGoToPart, document_.CommandTarget());
    request.SetInteger(0, 0);
    // The answer is brought into 1 to count whatever the prompt returns: with 9 parts, 0 becomes 1
    // and 12 becomes 9.
    request.SetWord(1, static_cast<std::uint32_t>(std::clamp(prompt.Value(), 1, count)));
    ExecuteRequest(request);
}

bool LumenwriteView::CountParts(int& current, int& count)
{
    // Walks with a copy of the caret's cursor, so the caret does not move; a second copy marks
    // where it was. Counting starts at 1 on the first part: with the caret in the third of five
    // parts, current ends as 3 and count as 5.
    PartCursor walk(*controller_->Caret().Cursor());
    PartCursor here(walk);
    if (!walk.ToFirst()) return false;
    count = 1;
    current = walk.SamePart(here) ? 1 : 0;
    // The guard bounds the walk at 4194304 steps, so a chain of parts that does not end cannot
    // hang the program.
    for (int guard = 0; guard < (1 << 22) && walk.ToNext(); ++guard) {
        ++count;
        if (current == 0 && walk.SamePart(here)) current = count;
    }
    // If the walk did not meet the caret's part, the first one is reported, so callers get a
    // number of at least 1.
    if (current == 0) current = 1;
    return true;
}

// ---- The selection as text and the user tools ----------------------------------------------------

std::string LumenwriteView::SelectionMarkup()
{
    // Gets the selection by running a copy request whose result comes back in the request's own
    // slots: the bytes in slot 4 and their number in slot 7. The length must be positive and no
    // larger than slot 4 before the bytes are read. Every failure gives an empty string, the same
    // as no selection.
    if (!controller_ || !HasSelection()) return {};
    EngineRequest request(req::ReqCopy, document_.CommandTarget());
    request.SetInteger(0, 0);
    request.SetInteger(3, 3);
    if (!controller_->Execute(request)) return {};
    std::int32_t length = 0;
    if (!request.GetInteger(7, length) || length <= 0 || request.SlotSize(4) < length) return {};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    request.GetString(4, bytes.data(), length);
    return bytes;
}

std::string LumenwriteView::SelectionText()
{
    const std::string markup = SelectionMarkup();
    if (markup.empty()) return {};
    // Plain text through the typesetting layer's converter; the marked-up
    // text as it is where there is none.
    TextString plain;
    if (ConvertLatexText(TextString(markup.c_str()), 1, plain) == 0 || plain.IsEmpty()) return markup;
    return plain.c_str();
}

void LumenwriteView::RunUserTool(int tool)
{
    if (!controller_) return;
    const std::string selection = SelectionText();
    const std::string file = ReadText(kUserToolSection, UserToolKey(tool, 1));
    const std::string parameters = ReadText(kUserToolSection, UserToolKey(tool, 2));
    std::string placeholder = ReadText(kUserToolSection, kPlaceholderKey);
    if (placeholder.empty()) placeholder = "<sel>";
    if (file.empty() && parameters.empty()) return;
    // The selection goes in before the line is split, so the parameters decide whether it stays
    // one argument. With the selection "a b", quotes around the placeholder keep it together,
    // while a bare placeholder gives two arguments.
    const std::string filled = ReplacePlaceholder(parameters, placeholder, selection);
    // The program runs with its arguments as a list, never through a shell:
    // the selection cannot turn into a command. The arguments are split at
    // blanks the way a command line is, quotes keeping blanks together.
    QStringList arguments = QProcess::splitCommand(QString::fromUtf8(filled.c_str()));
    QString program = QString::fromUtf8(file.c_str());
    // A tool may have its whole command line in the parameters. The first word is then the
    // program, and it must be taken off the list so that it is not passed to itself as an
    // argument.
    if (program.isEmpty()) {
        if (arguments.isEmpty()) return;
        program = arguments.takeFirst();
    }
    // A program that is not there (or cannot start) is told with the
    // shell's message; nothing else changes.
    const bool found = !QStandardPaths::findExecutable(program).isEmpty();
    // The search comes first, so that a missing program and one that fails to start get different
    // messages. The program is started detached, and its end is not waited for.
    if (!found || !QProcess::startDetached(program, arguments))
        ShowAlert(AlertWarning, alertid::kShellFailed, program.toUtf8().constData(),
                  found ? "the program did not start" : std::strerror(ENOENT));
}

// Fit a curve to the selected data: the method (a line with or without a
// constant term, a polynomial of a chosen degree), the degree and which
// column holds the dependent values are asked, remembered, and sent.
bool LumenwriteView::RunComputeOptionDialog(unsigned id)
{
    constexpr int kSection = 1131, kMethodKey = 1132, kCountKey = 1133, kOptionKey = 1134;
    if (id != kFitCurve) return false;
    int method = ReadInt(kSection, kMethodKey, 1);
    std::vector<DialogField> fields = {
        // A method stored from elsewhere (4, the interpolating polynomial)
        // selects none of the three offered and is kept when none is chosen.
        Choice("Method", {"Line", "Line through the origin", "Polynomial of the degree below"},
               method >= 1 && method <= 3 ? method - 1 : -1),
        Number("Degree", std::clamp(ReadInt(kSection, kCountKey, 1), 1, 1000), 1, 1000),
        Choice("Dependent values", {"Last column", "First column"}, ReadInt(kSection, kOptionKey, 0) == 1 ? 1 : 0)};
    // A cancelled dialog returns true, because the command was this one and must not be tried by
    // the handlers that follow; false is kept for other ids.
    if (DoModalFromView([&] { return AskViewForm(this, 6334, "Fit Curve to Data", fields); }) != 1) return true;
    // The choice counts from 0 and the method from 1. When nothing is chosen the number lies
    // outside 0 to 2 and the method read from the settings is kept, so a stored 4 survives and is
    // sent.
    if (fields[0].number >= 0 && fields[0].number <= 2) method = fields[0].number + 1;
    const int count = fields[1].number;
    const int option = fields[2].number == 1 ? 1 : 0;
    WriteInt(kSection, kMethodKey, method);
    WriteInt(kSection, kCountKey, count);
    WriteInt(kSection, kOptionKey, option);
    EngineRequest request(req::ReqFitCurve, document_.CommandTarget());
    request.SetInteger(5, count);
    request.SetInteger(6, option);
    request.SetInteger(4, compute::FitCurveOperation(method));
    ExecuteRequest(request);
    return true;
}
