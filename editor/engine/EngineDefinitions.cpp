// The definitions store of the engine manager: the definitions documents
// made, their storage in the documents' properties (slot 19 and the
// binding slots 20-22), and their restoring on opening and after an
// engine switch.
#include <algorithm>
#include <cstring>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "EngineManager.h"
#include "ComputeOperations.h"
#include "EngineRequest.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {

// Stands between the document's function and the engine's function in a stored binding line;
// ReadDefinitionLines also tells bindings from definitions by it.
constexpr char kBindingMark[] = "\\leftrightarrow";

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, " \t"); }

// Splits a slot's bytes into its zero-terminated lines. Empty lines are dropped and a last line
// without a terminator still counts, so the bytes a=1, 0, 0, b=2 give the two lines a=1 and b=2.
std::vector<std::string> BlockLines(const char* block, int length)
{
    std::vector<std::string> lines;
    if (!block || length <= 0) return lines;
    const std::string bytes(block, static_cast<std::size_t>(length));
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos) end = bytes.size();
        if (end > at) lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// True only for a block slot with at least one line that is not empty. The negative slot
// BindingSlot gives for an unknown kind is refused before any read. On success data points at the
// property's own bytes, not at a copy, so it must be used before the slot is written again.
bool SlotBlock(const DocumentSlots& properties, int slot, const char*& data, int& length)
{
    const void* bytes = nullptr;
    int kind = 0;
    length = 0;
    data = nullptr;
    if (slot < 0 || !properties.ReadSlot(slot, bytes, length, kind) || kind != DocumentSlots::kKindBlock) return false;
    data = static_cast<const char*>(bytes);
    return length > 0 && !BlockLines(data, length).empty();
}

// Kinds whose definitions are sent again after an engine switch, and
// kinds removed from the engine when they are dropped.
bool Reevaluated(int kind) { return !(kind == 0 || kind == 4 || kind == 6 || kind == 7 || kind == 8 || kind == 11 || kind >= 20); }
// Kind 4 is the one difference from Reevaluated: it is removed from the engine but not sent again.
bool RemovedFromEngine(int kind) { return !(kind == 0 || kind == 6 || kind == 7 || kind == 8 || kind == 11 || kind >= 20); }

}  // namespace

// Stores or replaces the record under the name. What the name meant before goes first: its value
// in the engine, then a binding of the same name. Only a new name raises the document's count, and
// a record of kind 4 is kept without being counted.
void EngineManager::DefineName(const char* name, int kind, const char* text, int mode, int engineValue, int value2, std::uint16_t document,
                               bool loaded)
{
    if (!name || !*name) return;
    if (!definitions_) definitions_ = std::make_unique<std::map<std::string, DefinitionRecord>>();
    auto found = definitions_->find(name);
    // This must come before the record is overwritten, because Unassign needs the old kind and
    // engine value.
    if (found != definitions_->end() && kind != 4 && current_ && RemovedFromEngine(found->second.kind) && found->second.kind != 15)
        current_->Unassign(name, found->second.kind, found->second.engineValue);
    if (current_) current_->Names().RemoveBinding(name, nullptr, document);
    const bool isNew = found == definitions_->end();
    DefinitionRecord record;
    record.kind = kind;
    record.document = document;
    // Mode 0 means no mode: such a record is saved without a leading digit.
    record.mode = mode == 1 || mode == 2 ? mode : 0;
    record.value2 = value2;
    record.engineValue = engineValue;
    record.text = text ? text : "";
    (*definitions_)[name] = std::move(record);
    if (kind != 4 && isNew) counts_.Count(document, loaded);
}

// Searches from the most recent meaning to the most general: the pending definition, the running
// engine's name table, the store under the plain name, then the store under the document's prefix.
// Since 0 means unknown, a stored record of kind 0 is answered as 1.
int EngineManager::LookupName(const char* name, int length, std::uint16_t document) const
{
    if (!name || length <= 0) return 0;
    const std::string text(name, static_cast<std::size_t>(length));
    // A definition being made is not in the store until RecordPending runs, so it has to be
    // matched here.
    if (pendingFlag_ && pendingName_ == text) return pendingKind_;
    if (current_)
        if (const int kind = current_->Names().LookupKind(name, length, document)) return kind;
    if (!definitions_) return 0;
    if (auto found = definitions_->find(text); found != definitions_->end()) return found->second.kind == 0 ? 1 : found->second.kind;
    if (document != 0)
        if (auto found = definitions_->find(DocumentPrefix(document) + text); found != definitions_->end())
            return found->second.kind == 0 ? 1 : found->second.kind;
    return 0;
}

// An unknown name also gives 0, so the answer alone does not tell whether the name is defined.
int EngineManager::DefinitionEngineValue(const char* name) const
{
    if (!definitions_ || !name) return 0;
    auto found = definitions_->find(name);
    return found == definitions_->end() ? 0 : found->second.engineValue;
}

// The name is given by its length and need not end in a zero.
int EngineManager::DefinitionValue(const char* name, int length) const
{
    if (!definitions_ || !name || length <= 0) return 0;
    auto found = definitions_->find(std::string(name, static_cast<std::size_t>(length)));
    return found == definitions_->end() ? 0 : found->second.value2;
}

// Takes out the record and its count only. The engine keeps its value, so a caller that wants it
// gone there calls Unassign first, as Forget does.
bool EngineManager::RemoveDefinition(const char* name)
{
    if (!definitions_ || !name) return false;
    auto found = definitions_->find(name);
    if (found == definitions_->end()) return false;
    // The document is read from the record, so this has to come before the erase.
    if (found->second.kind != 4) counts_.Uncount(found->second.document);
    definitions_->erase(found);
    return true;
}

void EngineManager::ClearDocumentDefinitions(std::uint16_t document)
{
    if (definitions_) {
        for (auto it = definitions_->begin(); it != definitions_->end();) {
            if (it->second.document != document) {
                ++it;
                continue;
            }
            if (current_ && it->second.kind != 0 && it->second.kind != 15)
                current_->Unassign(it->first.c_str(), it->second.kind, it->second.engineValue);
            if (it->second.kind != 4) counts_.Uncount(document);
            // erase answers the next element, which keeps the loop valid after the current one is
            // gone.
            it = definitions_->erase(it);
        }
        // An empty store is released, so the null tests elsewhere also stand for no definitions;
        // DefineName makes a new one when needed.
        if (definitions_->empty()) definitions_.reset();
    }
    counts_.ResetCount(document);
    // Bindings go from the tables of all wrappers, not just from the running engine's.
    for (WrapperNode& node : wrappers_) node.wrapper->Names().DropDocumentBindings(document);
}

void EngineManager::ForgetDocument(std::uint16_t document)
{
    for (WrapperNode& node : wrappers_) node.wrapper->Names().ForgetDocument(document);
    ClearDocumentDefinitions(document);
    // The counts entry goes last: clearing the definitions uncounts them, and an uncount would
    // create the entry again if it were already gone.
    counts_.RemoveDocument(document);
}

int EngineManager::WriteDefinitions(ByteBuffer& out, std::uint16_t document) const
{
    // One paragraph a definition, the definition as mathematics: the
    // paragraph marker U+F6D5, then the paragraph's header (its length in
    // three digits first) and its text in braces.
    static const std::string kParagraph = [] {
        std::string header = "000<p type=\"texpara\" >";
        const std::string length = std::to_string(header.size());
        // The length counts the three digits too. The header has 22 characters, so "22" overwrites
        // the second and third digit and the header starts with 022.
        header.replace(3 - length.size(), length.size(), length);
        return header;
    }();
    int count = 0;
    if (definitions_) {
        for (const auto& [name, record] : *definitions_) {
            // A text of fewer than two characters is not shown and not counted.
            if (record.document != document || record.text.size() < 2) continue;
            // These three bytes are the marker U+F6D5 in UTF-8.
            out.AppendText("\xEF\x9B\x95{");
            out.AppendText(kParagraph.c_str());
            out.AppendByte('$');
            out.AppendText(record.text.c_str());
            out.AppendByte('$');
            if (record.kind == 12) out.AppendText("   (engine)");
            out.AppendByte('}');
            ++count;
        }
    }
    if (current_) count += current_->Names().WriteBindingsForDisplay(kParagraph.c_str(), "\xEF\x9B\x95", out, document, current_);
    return count;
}

// Answers whether something changed since the last save, not whether definitions exist: a document
// whose definitions are all saved gives false. The name tables of engines that are not running
// count as well.
bool EngineManager::HasDefinitions(std::uint16_t document) const
{
    if (counts_.IsModified(document)) return true;
    for (const WrapperNode& node : wrappers_)
        if (node.wrapper->Names().IsModified(document)) return true;
    return false;
}

// Writes the bindings of each engine kind to that kind's own slot, then all other definitions to
// the common slot. The answer counts the definitions only, not the bindings.
int EngineManager::SaveDefinitions(DocumentSlots& properties, std::uint16_t document)
{
    for (WrapperNode& node : wrappers_) {
        EngineNameTable& names = node.wrapper->Names();
        if (!names.HasDocument(document)) continue;
        ByteBuffer lines;
        names.WriteDocumentBindings(lines, document);
        // The slot is written even when no binding is left, so that removed bindings do not stay
        // behind in the document.
        properties.WriteSlot(BindingSlot(node.kind), lines.GetData(), static_cast<int>(lines.GetLength()), DocumentSlots::kKindBlock);
        names.MarkSaved(document);
    }
    ByteBuffer block;
    int count = 0;
    if (definitions_) {
        for (const auto& [name, record] : *definitions_) {
            if (record.document != document || record.kind == 4) continue;
            // The mode travels as a leading digit: x=5 with mode 2 is stored as 2x=5, and
            // ReEvaluateDefinition takes the digit off again.
            if (record.mode == 1 || record.mode == 2) block.AppendByte(static_cast<char>('0' + record.mode));
            block.AppendText(record.text.c_str());
            // The zero ends the line for BlockLines; without it two definitions would be read back
            // as one.
            block.AppendByte(0);
            ++count;
        }
    }
    properties.WriteSlot(kDefinitionsSlot, block.GetData(), static_cast<int>(block.GetLength()), DocumentSlots::kKindBlock);
    counts_.MarkSaved(document);
    return count;
}

// Option 2 saves without asking. Option 1 asks, but only when there are changes, because the alert
// is the last part of the condition. Other values save nothing.
bool EngineManager::SaveOnClose(std::uint16_t document, const TextString& title, DocumentSlots& properties)
{
    const std::int32_t option = DocumentOption(1, &properties);
    if (option == 2 || (option == 1 && HasDefinitions(document) &&
                        ShowAlert(AlertAskYesNo, alertid::kKeepDefinitions, title.c_str()) == AlertAnswer::kYes)) {
        SaveDefinitions(properties, document);
        return true;
    }
    return false;
}

// Gives the definitions as text, one to a line, instead of writing a slot; bindings are not
// included. The option comes from the manager's own settings here, where SaveOnClose asks for the
// document's. False also when the document has no definition to write.
bool EngineManager::DefinitionsForSave(TextString& out, std::uint16_t document)
{
    const std::int32_t option = options_[1];
    if (!definitions_ && !IsRunning()) return false;
    if (option == 1) {
        if (!HasDefinitions(document) || ShowAlert(AlertAskYesNo, alertid::kKeepDefinitions) != AlertAnswer::kYes) return false;
    } else if (option != 2) {
        return false;
    }
    std::string text;
    if (definitions_)
        for (const auto& [name, record] : *definitions_) {
            if (record.document != document || record.kind == 4) continue;
            if (record.mode == 1 || record.mode == 2) text += static_cast<char>('0' + record.mode);
            text += record.text + "\n";
        }
    out = TextString(text.c_str(), static_cast<int>(text.size()));
    counts_.MarkSaved(document);
    return !text.empty();
}

bool EngineManager::RestoreOnOpen(const TextString& title, const DocumentSlots& properties, std::uint16_t document)
{
    // The document is registered before any early return, so it is known to the counts even when
    // nothing gets restored. RestoreAfterEngineSwitch relies on this to tell a document it has met
    // from a new one.
    counts_.AddDocument(document);
    if (current_) current_->Names().AddDocument(document);
    if (!IsRunning()) return false;
    const char* definitions = nullptr;
    const char* bindings = nullptr;
    int definitionsLength = 0;
    int bindingsLength = 0;
    const bool haveDefinitions = SlotBlock(properties, kDefinitionsSlot, definitions, definitionsLength);
    // Only the running engine's bindings are read; those of another kind wait in their slot until
    // that engine runs.
    const bool haveBindings = SlotBlock(properties, BindingSlot(currentKind_), bindings, bindingsLength);
    if (!haveDefinitions && !haveBindings) return false;
    const std::int32_t option = DocumentOption(0, &properties);
    // The user is asked only once a slot is known to hold something to restore.
    if (option == 1) {
        if (ShowAlert(AlertAskYesNo, alertid::kRestoreDefinitions, title.c_str()) != AlertAnswer::kYes) return false;
    } else if (option != 2) {
        return false;
    }
    int taken = 0;
    // Definitions go first. A binding read afterwards drops a definition of the same function, so
    // the binding wins when both were stored.
    if (haveDefinitions) taken += ReadDefinitionLines(definitions, definitionsLength, 0, document);
    if (haveBindings) taken += ReadDefinitionLines(bindings, bindingsLength, currentKind_, document);
    return taken > 0;
}

bool EngineManager::ReloadDefinitions(std::uint16_t document, const DocumentSlots& properties)
{
    ClearDocumentDefinitions(document);
    const char* block = nullptr;
    int length = 0;
    int taken = 0;
    if (SlotBlock(properties, kDefinitionsSlot, block, length)) taken += ReadDefinitionLines(block, length, 0, document);
    // Clearing uncounted the old definitions, which marked the document modified. It now matches
    // its slot again, so the mark is taken back.
    counts_.MarkSaved(document);
    for (WrapperNode& node : wrappers_) {
        if (!node.wrapper->Names().IsModified(document)) continue;
        if (SlotBlock(properties, BindingSlot(node.kind), block, length)) taken += ReadDefinitionLines(block, length, node.kind, document);
        node.wrapper->Names().MarkSaved(document);
    }
    return taken > 0;
}

// Brings the newly running engine up to date in two steps. Bindings it already has in its table
// are sent again, otherwise they are read from the slot; after that the stored definitions follow.
void EngineManager::RestoreAfterEngineSwitch(std::uint16_t document, const TextString& title, const DocumentSlots& properties)
{
    if (!IsRunning()) return;
    if (current_->Names().HasDocument(document)) {
        current_->ResendBindings(document);
    } else {
        current_->Names().AddDocument(document);
        const char* block = nullptr;
        int length = 0;
        if (SlotBlock(properties, BindingSlot(currentKind_), block, length)) ReadDefinitionLines(block, length, currentKind_, document);
    }
    // Without a counts entry the document was not yet opened through the manager, so the full
    // restore runs, with its question to the user.
    if (!counts_.HasDocument(document)) {
        RestoreOnOpen(title, properties, document);
        return;
    }
    if (!definitions_) return;
    // The records survive the switch and only their texts are sent. Kind 2, for example, is sent
    // again, while kinds 4 and 20 are passed over.
    for (const auto& [name, record] : *definitions_)
        if (record.document == document && Reevaluated(record.kind)) SendCommand(compute::kResendDefinition, record.text, document);
}

// Kind 0 stands for the common definitions block, another kind for that engine's binding block. A
// binding found in the common block is treated as one of kind 1, so it is taken only while that
// engine runs. The answer is the number of lines that succeeded.
int EngineManager::ReadDefinitionLines(const char* block, int length, int kind, std::uint16_t document)
{
    if (!IsRunning()) return 0;
    current_->SetBatch(true);
    int taken = 0;
    for (const std::string& line : BlockLines(block, length)) {
        if (kind != 0) taken += ReadBindingLine(line, kind, document);
        else if (line.find(kBindingMark) != std::string::npos) taken += ReadBindingLine(line, 1, document);
        else taken += ReEvaluateDefinition(line, document);
    }
    // The engine is asked about each name, so this has to wait until the lines have been
    // evaluated.
    RefreshMatrixKinds(document);
    current_->SetBatch(false);
    return taken;
}

// Sends a document text through a computation of the command.
bool EngineManager::SendCommand(std::int32_t command, const std::string& text, std::uint16_t document)
{
    EngineRequest request(req::ReqRestoreDefinitions, nullptr);
    request.SetInteger(0, 1);
    request.SetInteger(4, command);
    ComputeContext context(request, this);
    // The request has no command target: the document's names come from
    // its number.
    context.SetDocument(document);
    // SetText reads the mathematics at once, so a text that cannot be read ends here without
    // reaching the engine.
    if (context.Failed() || !context.SetText(TextString(text.c_str()))) return false;
    return Evaluate(context);
}

// A stored definition: an optional mode digit, then the definition as
// document mathematics; "$" signs around it are the storage's.
bool EngineManager::ReEvaluateDefinition(const std::string& line, std::uint16_t document)
{
    std::string text = line;
    if (!text.empty() && (text[0] == '1' || text[0] == '2')) {
        pendingMode_ = text[0] - '0';
        text.erase(0, 1);
    }
    text = Trimmed(text);
    if (text.size() >= 2 && text.front() == '$' && text.back() == '$') text = Trimmed(text.substr(1, text.size() - 2));
    if (text.empty()) return false;
    EngineRequest request(req::ReqRestoreDefinitions, nullptr);
    request.SetInteger(0, 1);
    request.SetInteger(4, compute::kNewDefinition);
    ComputeContext context(request, this);
    context.SetDocument(document);
    if (context.Failed() || !context.SetText(TextString(text.c_str()))) {
        // Left standing, the mode would pass to the next definition recorded.
        pendingMode_ = 0;
        return false;
    }
    TextString command;
    context.WriteCommand(2, command);
    // A text starting with "need" asks for more information instead of being a command. Nobody can
    // answer it during a restore, so the line is given up and its pending name dropped.
    if (command.IsEmpty() || std::strncmp(command.c_str(), "need", 4) == 0) {
        ClearPending();
        pendingMode_ = 0;
        return false;
    }
    LoadSupportLibrary(&context);
    // The name is copied now because RecordPending clears it, and it is needed again if the
    // evaluation fails.
    const std::string defined = pendingFlag_ ? pendingName_ : std::string();
    // Recorded as loaded, so it counts as saved and does not mark the document modified.
    RecordPending(document, true);
    ByteBuffer buffer(command.c_str());
    const bool ok = Evaluate(buffer, true);
    // The record was made before the engine accepted the definition, so a failure takes it out
    // again.
    if (!ok && !defined.empty()) RemoveDefinition(defined.c_str());
    return ok;
}

void EngineManager::RefreshMatrixKinds(std::uint16_t document)
{
    if (!definitions_ || !current_) return;
    for (auto& [name, record] : *definitions_) {
        // Records already known as a matrix are not asked about again, and an answer of 0 leaves a
        // record's kind alone. Only the kind changes, never the key, so the loop over the map
        // stays valid.
        if (record.document != document || record.kind == 2 || record.kind == 18) continue;
        if (const int kind = current_->ClassifyMatrix(name.c_str())) record.kind = kind;
    }
}

// Takes a stored binding line apart. The line $f(x)\leftrightarrow $g(x) ... a.m##p gives the
// document function $f(x)$, the engine text g(x), the file a.m and the packages p. A line for an
// engine kind that is not running is refused.
bool EngineManager::ReadBindingLine(const std::string& line, int kind, std::uint16_t document)
{
    if (!IsRunning() || kind != currentKind_) return false;
    const std::size_t mark = line.find(kBindingMark);
    if (mark == std::string::npos) return false;
    std::string name = line.substr(0, mark);
    // The mathematics of the line closes after the mark, so the name cut off before it has lost
    // its closing sign and gets it back.
    if (!line.empty() && line[0] == '$') name += '$';
    const std::size_t packagesAt = line.find("##");
    const std::string packages = packagesAt == std::string::npos ? std::string() : line.substr(packagesAt + 2);
    const std::string head = line.substr(0, packagesAt);
    const std::size_t fileAt = head.find(" ... ");
    const std::string file = fileAt == std::string::npos ? std::string() : Trimmed(head.substr(fileAt + 5));
    // Searching from the third character passes over the sign that opens the line and finds the
    // one before the engine function.
    const std::size_t engineAt = line.size() > 2 ? line.find('$', 2) : std::string::npos;
    // Without a file part the position is npos, the largest value, so the minimum falls back to
    // the end of the head.
    const std::size_t engineEnd = std::min(fileAt, head.size());
    // A line without a "$" after its first two characters names no engine
    // function: it is skipped.
    if (engineAt == std::string::npos || engineAt >= engineEnd) return false;
    const std::string engineText = line.substr(engineAt + 1, engineEnd - engineAt - 1);
    return BindEngineFunction(name, engineText, packages, file, document, true);
}

// A binding made now, not read from a document: it takes the same path as a stored one but is
// passed on as not loaded.
bool EngineManager::DefineEngineName(const std::string& head, const std::string& engineName, const char* libraryCode, const char* file,
                                     std::uint16_t document)
{
    return BindEngineFunction(head, engineName, libraryCode ? libraryCode : "", file ? file : "", document, false);
}

// Empty both when no engine is there and when the key is not bound.
std::string EngineManager::BoundEngineName(const std::string& key) const
{
    TextString name;
    if (!current_ || !current_->Names().CopyEngineName(key.c_str(), name)) return {};
    return name.str();
}

// Reduces both sides to bare names before binding them. From $\func{f}\left(x\right)$ come the
// name f, the function \func{f} and the fact that it has arguments; the engine text g(x) gives the
// engine name g.
bool EngineManager::BindEngineFunction(const std::string& documentName, const std::string& engineText, const std::string& packages,
                                       const std::string& file, std::uint16_t document, bool loaded)
{
    if (!current_) return false;
    std::string name = documentName;
    if (!name.empty() && name.back() == '$') name.pop_back();
    std::string prefix;
    // This form is tested first because "limfunc{" contains "func{" and would otherwise be taken
    // for the shorter one.
    if (const std::size_t at = name.find("limfunc{"); at != std::string::npos) {
        prefix = "\\limfunc{";
        name = name.substr(at + 8);
    } else if (const std::size_t at2 = name.find("func{"); at2 != std::string::npos) {
        prefix = "\\func{";
        name = name.substr(at2 + 5);
    }
    if (!name.empty() && name[0] == '$') name.erase(0, 1);
    // The earlier of the two positions cuts off \left along with its bracket. A form that is
    // absent gives npos and loses the comparison; if both are absent the whole name stays.
    const std::size_t left = std::min(name.find("\\left("), name.find('('));
    const bool withArguments = left != std::string::npos;
    name = Trimmed(name.substr(0, left));
    if (!name.empty() && name.back() == '}') name.pop_back();
    if (name.empty()) return false;
    const std::string function = prefix.empty() ? name : prefix + name + "}";
    if (definitions_) DropFunctionDefinition(function, name, document);
    std::string engineName = Trimmed(engineText);
    engineName = Trimmed(engineName.substr(0, engineName.find('(')));
    if (engineName.empty()) return false;
    const bool ok = current_->AddBinding(documentName.c_str(), Trimmed(engineText).c_str(), function.c_str(), engineName.c_str(),
                                         packages.c_str(), file.c_str(), document, withArguments, loaded);
    // The engine gets the package list only after the binding was accepted.
    if (ok && !packages.empty()) current_->ParseNumberList(packages.c_str(), engineName.c_str());
    return ok;
}

// Removes a definition of the function that is about to be bound. Such definitions are stored
// under the document's prefix, the bare name and a suffix for the form, so \func{f} is looked up
// as the prefix followed by fQVF. A name in neither form is left alone.
void EngineManager::DropFunctionDefinition(const std::string& text, const std::string& name, std::uint16_t document)
{
    if (!definitions_) return;
    const bool limit = text.find("limfunc{") != std::string::npos;
    if (!limit && text.find("func{") == std::string::npos) return;
    const std::string key = DocumentPrefix(document) + name + (limit ? "QLF" : "QVF");
    auto found = definitions_->find(key);
    if (found == definitions_->end()) return;
    if (current_) current_->Unassign(key.c_str(), found->second.kind, found->second.engineValue);
    if (found->second.kind != 4) counts_.Uncount(found->second.document);
    definitions_->erase(found);
}

void EngineManager::SetPendingText(const char* text, int length)
{
    pendingText_ = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// The mode is not cleared here, so callers that end a definition set it back themselves.
void EngineManager::ClearPending()
{
    pendingName_.clear();
    pendingText_.clear();
    pendingFlag_ = false;
}

// Moves the pending definition into the store. Without a pending name nothing is stored, but the
// pending state is still reset.
void EngineManager::RecordPending(std::uint16_t document, bool loaded)
{
    if (pendingFlag_ && !pendingName_.empty())
        DefineName(pendingName_.c_str(), pendingKind_, pendingText_.c_str(), pendingMode_, 0, 0, document, loaded);
    // Only now, since DefineName was reading the pending name and text through pointers.
    ClearPending();
    pendingMode_ = 0;
}

bool EngineManager::Define(const TextString& text, std::uint16_t document)
{
    EngineRequest request(req::ReqCompute, nullptr);
    request.SetInteger(0, 1);
    request.SetInteger(4, compute::kNewDefinition);
    ComputeContext context(request, this);
    context.SetDocument(document);
    if (context.Failed() || !context.SetText(text)) return false;
    const bool ok = Evaluate(context);
    // Clears the engine's error state, so that the failed definition does not disturb the next
    // command.
    if (!ok) ResetError();
    return ok;
}

bool EngineManager::Forget(const TextString& name, std::uint16_t document)
{
    // The key carries the document's prefix, so the same name defined in another document is
    // untouched.
    std::string key = DocumentPrefix(document) + Trimmed(name.str());
    if (!definitions_ || !definitions_->count(key)) return false;
    const DefinitionRecord record = definitions_->at(key);
    // The engine's value goes first, while the record still tells its kind and engine value.
    if (current_ && RemovedFromEngine(record.kind)) current_->Unassign(key.c_str(), record.kind == 4 ? 4 : record.kind, record.engineValue);
    return RemoveDefinition(key.c_str());
}

// Other kinds have no slot and give -1, which SlotBlock turns into nothing stored.
int EngineManager::BindingSlot(int kind)
{
    switch (kind) {
    case 1: return 20;
    case 2: return 21;
    case 4: return 22;
    default: return -1;
    }
}
