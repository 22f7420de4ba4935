// The document graphics table: objects by handle and alias, the
// document-order list, contexts, listeners and the table's settings.
#include "DocumentGraphics.h"
#include "AsciiText.h"
#include "ExportGraphicsSettings.h"

#include <algorithm>
#include <cctype>

#include "DocumentContext.h"
#include "DocumentPlotHandler.h"
#include "DocumentProperties.h"
#include "GraphicsService.h"

namespace {

// Not owned. MakeTable hands it to a table at creation and the table keeps that pointer, so
// installing another service changes nothing for tables already made.
GraphicsService* gInstalledService = nullptr;

std::unique_ptr<DocumentGraphicsTable> MakeTable(DocumentFileObject& owner)
{
    return std::make_unique<DocumentGraphics>(&owner, gInstalledService);
}

// Gives 0 to 35 for a digit or a letter of either case, and -1 for anything else, which NextAlias
// counts as 0.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// The base-36 text one above text ("Z" gives "10").
std::string NextAlias(const std::string& text)
{
    std::string out = text;
    for (std::size_t i = out.size(); i-- > 0;) {
        const int digit = DigitValue(out[i]);
        if (digit < 35) {
            const int next = digit < 0 ? 1 : digit + 1;
            out[i] = static_cast<char>(next < 10 ? '0' + next : 'A' + next - 10);
            return out;
        }
        // A Z wraps to 0 and the loop carries to the left: "AZ" gives "B0". When no character is
        // left, a leading 1 is added, so "ZZ" gives "100" and an empty text gives "1".
        out[i] = '0';
    }
    return "1" + out;
}

std::string Upper(const std::string& text) { return asciitext::Uppered(text); }

// The document property of the graphics save mode.
constexpr int kGraphicsSaveSlot = 75;

// The graphics table of the document a paragraph context belongs to.
FrameGraphicsTable* TableOfContext(DocumentContext* context)
{
    auto* file = context ? dynamic_cast<DocumentFileObject*>(context->Document()) : nullptr;
    return file ? dynamic_cast<DocumentGraphics*>(file->GraphicsTable(true)) : nullptr;
}

}  // namespace

GraphicsTableListener::~GraphicsTableListener()
{
    // RemoveListener takes the table out of tables_.
    while (!tables_.empty()) tables_.back()->RemoveListener(this);
}

void InstallDocumentGraphics(GraphicsService* service)
{
    gInstalledService = service;
    Services().graphicsFactory = service ? &MakeTable : nullptr;
    // Frames find their document's table through their context.
    Services().frameGraphics = service ? &TableOfContext : nullptr;
}

// The engine kinds whose plot handlers keep a store per graphics table.
constexpr int kPlotHandlerKinds[] = {1, 2, 4};

DocumentGraphics::DocumentGraphics(DocumentFileObject* document, GraphicsService* service) : document_(document), service_(service)
{
    for (int kind : kPlotHandlerKinds)
        if (DocumentPlotHandler* handler = GetDocumentPlotHandler(kind)) handler->CreateStore(kind, this, std::string(), 0);
}

DocumentGraphics::~DocumentGraphics()
{
    for (int kind : kPlotHandlerKinds)
        if (DocumentPlotHandler* handler = GetDocumentPlotHandler(kind)) handler->DeleteStore(kind, this);
    // Each listener is taken off before it is told: while told it may
    // remove itself, or destroy another listener (which then leaves).
    while (!listeners_.empty()) {
        GraphicsTableListener* listener = listeners_.front().listener;
        RemoveListener(listener);
        listener->OnTableDeleted();
    }
    for (int handle = NextHandle(0); handle != 0; handle = NextHandle(handle)) RemoveObject(handle);
    relocationMap_.reset();
}

// ---- Item hooks -----------------------------------------------------------------------------

void DocumentGraphics::CreateItem() { currentItem_ = new GraphicObject(service_, currentElement_.get()); }

// The copy is made with the table's present context and current element, which is why CreateObject
// sets both before it calls Add.
void DocumentGraphics::CloneItem(void* item)
{
    const auto* source = static_cast<const GraphicObject*>(item);
    currentItem_ = new GraphicObject(*source, context_, currentElement_.get());
}

void DocumentGraphics::DeleteItem(void* item) { delete static_cast<GraphicObject*>(item); }

// ---- Objects --------------------------------------------------------------------------------

bool DocumentGraphics::IsQuietContext(std::uint32_t word) { return word == 1 || word == 0x10000 || word == 0x10002 || word == 0x20001; }

// An empty alias is not indexed. If the alias is already in use, the newer handle replaces the
// older one. The counter is then moved on, so that TakeAlias does not hand the same text out
// later.
void DocumentGraphics::EnterAlias(const TextString& alias, int handle)
{
    if (alias.IsEmpty()) return;
    aliasIndex_[alias.str()] = handle;
    RaiseAliasCounter(alias);
}

// Makes a new object, or a copy of cloneHandle, under a temporary context and element, files it in
// the ordered list or on the pending list, gives it two aliases and returns its handle, or 0 on
// failure. A null element leaves the table's current one in force.
int DocumentGraphics::CreateObject(int cloneHandle, std::uint32_t contextWord, const ElementRef* element, const TextString* fileAlias,
                                   const TextString* tempAlias, bool pending)
{
    const std::uint32_t saved = context_;
    // A high half of 0xFFFF means keep the present one: with context_ 0x00050001 the word
    // 0xFFFF0004 becomes 0x00050004.
    if ((contextWord >> 16) == 0xFFFF) contextWord = (context_ & 0xFFFF0000u) | (contextWord & 0xFFFF);
    context_ = contextWord;
    std::unique_ptr<ElementRef> savedElement;
    const bool swapElement = element != nullptr;
    if (swapElement) {
        savedElement = std::move(currentElement_);
        currentElement_ = std::make_unique<ElementRef>(*element);
    }
    const int handle = Add(cloneHandle);
    if (swapElement) currentElement_ = std::move(savedElement);
    GraphicObject* object = handle ? Object(handle) : nullptr;
    if (!object) {
        context_ = saved;
        return 0;
    }
    object->SetHandle(handle);
    if (pending || !object->Element()) {
        // Without an element the object cannot be ordered: it waits.
        object->nextPending = pending_;
        pending_ = object;
    } else {
        // FindListed sets anchor_ when it succeeds, so a true result means that anchor_ can serve
        // as the starting point of the insertion. With nothing listed yet, the insertion starts
        // from null and this object becomes the anchor.
        const bool hadAnchor = anchor_ != nullptr || FindListed();
        if (hadAnchor) object->InsertSorted(anchor_);
        else object->InsertSorted(nullptr);
        if (!hadAnchor) anchor_ = object;
    }
    TextString file;
    TextString temp;
    // The file alias is settled and entered before the temporary one is taken: with the counter at
    // B, a given file alias B pushes it to C, and the temporary alias becomes C instead of
    // repeating B.
    if (fileAlias) {
        file = *fileAlias;
    } else {
        TakeAlias(file);
    }
    EnterAlias(file, handle);
    if (tempAlias) {
        temp = *tempAlias;
    } else {
        TakeAlias(temp);
    }
    EnterAlias(temp, handle);
    object->SetAliases(file, temp);
    // The context goes back first, so it is the table's own context, not contextWord, that decides
    // whether the table counts as modified.
    context_ = saved;
    if (!IsQuietContext(context_)) modified_ = true;
    return handle;
}

void DocumentGraphics::RemoveFromList(GraphicObject* object)
{
    // The anchor steps to a neighbour while the links still exist. For the sole listed object both
    // are null, so anchor_ becomes null and FindListed has to search again.
    if (object == anchor_) anchor_ = object->Previous() ? object->Previous() : object->Next();
    object->Unlink();
    // An object may be waiting instead of listed. Walking the links rather than the objects lets
    // the head of the chain be cut out like any other entry.
    for (GraphicObject** link = &pending_; *link; link = &(*link)->nextPending) {
        if (*link == object) {
            *link = object->nextPending;
            break;
        }
    }
    object->nextPending = nullptr;
}

int DocumentGraphics::RemoveObject(int handle)
{
    GraphicObject* object = Object(handle);
    if (!object) return 0;
    RemoveFromList(object);
    // An alias may since have been entered for another object, so the entry is erased only while
    // it still points to this handle.
    for (const TextString* alias : {&object->FileAlias(), &object->TempAlias()}) {
        const auto found = aliasIndex_.find(alias->str());
        if (found != aliasIndex_.end() && found->second == handle) aliasIndex_.erase(found);
    }
    if (!IsQuietContext(context_)) modified_ = true;
    // Comes last, since object and the aliases read above belong to the item that is deleted here.
    return Remove(handle);
}

GraphicObject* DocumentGraphics::FindByAlias(const TextString& alias) const
{
    const auto found = aliasIndex_.find(alias.str());
    return found == aliasIndex_.end() ? nullptr : Object(found->second);
}

// Despite its bool result this changes state: it sets anchor_ to a listed object with an element,
// not necessarily the first in document order. Pending objects do not count.
bool DocumentGraphics::FindListed()
{
    if (anchor_) return true;
    int steps = GetCount();
    for (int handle = NextHandle(0); handle != 0 && steps-- > 0; handle = NextHandle(handle)) {
        GraphicObject* object = Object(handle);
        if (object && object->Listed() && object->Element()) {
            anchor_ = object;
            return true;
        }
    }
    return false;
}

bool DocumentGraphics::MoveAnchorToFirst()
{
    if (!FindListed()) return false;
    while (anchor_->Previous()) anchor_ = anchor_->Previous();
    return true;
}

GraphicObject* DocumentGraphics::FindFirstByElement(const ElementRef& element, bool acceptEqual)
{
    if (!FindListed()) return nullptr;
    GraphicObject probe(service_, &element);
    GraphicObject* at = anchor_;
    if (probe.Precedes(*at)) {
        while (at->Previous() && probe.Precedes(*at->Previous())) at = at->Previous();
    } else {
        while (at && at->Precedes(probe)) at = at->Next();
        if (!at) return nullptr;
    }
    anchor_ = at;
    if (!at->Element()) return nullptr;
    const int order = at->Element()->Compare(element);
    if (order == ElementRef::kSame ||
        (acceptEqual && at->Element()->IsSame(element) && at->Element()->RecordNumber() == element.RecordNumber()))
        return at;
    return nullptr;
}

// ---- Context and element --------------------------------------------------------------------

std::uint32_t DocumentGraphics::SetContext(std::uint32_t word, const ElementRef* holder)
{
    const std::uint32_t previous = context_;
    const std::uint32_t received = word;
    // The drawing context is stored as 4 after the redraw mark is set, yet listeners get the word
    // as it was received.
    if (word == kDrawingContext) {
        if (service_) service_->SetRedrawMark();
        word = 4;
    }
    context_ = word;
    if (holder) SetCurrentElement(holder);
    // The loop runs over listeners_ itself, so a callback must not add or remove a listener during
    // it.
    for (const Registration& r : listeners_) r.listener->OnContextChanged(received, holder);
    return previous;
}

void DocumentGraphics::SetCurrentElement(const ElementRef* element)
{
    // State hands out this very pointer, so it can come back here; nothing is copied then. An
    // element that is not set clears the current one just as null does.
    if (element == currentElement_.get()) return;
    if (element && element->IsSet()) currentElement_ = std::make_unique<ElementRef>(*element);
    else currentElement_.reset();
}

void DocumentGraphics::SetContextAndClearElement(std::uint32_t word)
{
    context_ = word;
    currentElement_.reset();
}

std::uint32_t DocumentGraphics::BeginElementText(const ElementRef& element)
{
    const std::uint32_t previous = context_;
    FindListed();
    std::uint32_t target = context_ & 0xFFFF;
    std::uint32_t source = context_ >> 16;
    // Other values are folded into the defaults: 0x00050004 becomes 0x00050001, and 0x00020006
    // becomes 0x00000006.
    if (target != 6) target = 1;
    if (source != 5) source = 0;
    context_ = (source << 16) | target;
    // With the context folded to 0x00000001, which is quiet, objects removed by this release do
    // not mark the table as modified.
    ReleaseElement(element, false, false);
    SetCurrentElement(&element);
    return previous;
}

void DocumentGraphics::AssignPending(const ElementRef& element)
{
    const std::uint32_t current = context_ & 0xFFFF;
    const int target = current == 1 || current == 6 ? static_cast<int>(current) : 1;
    GraphicObject** link = &pending_;
    while (*link) {
        GraphicObject* object = *link;
        // Objects without a picture for the target stay pending and link moves on past them;
        // taking one out leaves link where it is, already showing the next.
        if (!object->HasPicture(target)) {
            link = &object->nextPending;
            continue;
        }
        *link = object->nextPending;
        object->nextPending = nullptr;
        // The element must be set before InsertSorted, because the place in the list depends on
        // it.
        object->SetElement(&element);
        if (FindListed()) {
            object->InsertSorted(anchor_);
        } else {
            object->InsertSorted(nullptr);
            anchor_ = object;
        }
    }
    for (const Registration& r : listeners_) r.listener->OnPendingAssigned(element);
}

void DocumentGraphics::ReleaseElement(const ElementRef& element, bool workingToo, bool exact)
{
    GraphicObject* object = FindFirstByElement(element, exact);
    while (object) {
        // Fetched now because RemoveObject may delete the current object.
        GraphicObject* next = object->Next();
        const bool matches = object->Element() && object->Element()->Compare(element) == ElementRef::kSame;
        if (!matches) break;
        object->ReleaseSlot(1, nullptr);
        if (workingToo) {
            object->ReleaseSlot(0, nullptr);
            object->ReleaseSlot(5, nullptr);
        }
        if (object->AllSlotsEmpty()) RemoveObject(object->Handle());
        object = next;
    }
    const GraphicsTableState state = State();
    for (const Registration& r : listeners_) r.listener->OnElementReleased(state, element, workingToo, exact);
}

int DocumentGraphics::ReleaseContainer(const TableCursorBase* container)
{
    int handled = 0;
    // Goes by handle rather than along the list, so pending objects that have an element are
    // covered too; the following handle is fetched before the object can be removed.
    for (int handle = NextHandle(0); handle != 0;) {
        const int next = NextHandle(handle);
        GraphicObject* object = Object(handle);
        if (object && object->Element() && object->Element()->Container() == container) {
            ++handled;
            // The whole part goes: its kept copies go with it.
            object->ReleaseSlot(6, nullptr);
            object->ReleaseSlot(1, nullptr);
            if (object->AllSlotsEmpty()) {
                RemoveObject(handle);
            } else {
                // Something is left in another slot, so the object is kept without an element. It
                // cannot be ordered then and waits on the pending list until AssignPending gives
                // it a new one.
                RemoveFromList(object);
                object->SetElement(nullptr);
                object->nextPending = pending_;
                pending_ = object;
            }
        }
        handle = next;
    }
    if (currentElement_ && currentElement_->Container() == container) currentElement_.reset();
    for (const Registration& r : listeners_) r.listener->OnContainerReleased(container);
    return handled;
}

// ---- Aliases --------------------------------------------------------------------------------

void DocumentGraphics::TakeAlias(TextString& out)
{
    out = aliasCounter_;
    aliasCounter_ = TextString(NextAlias(aliasCounter_.str()).c_str());
}

void DocumentGraphics::RaiseAliasCounter(const TextString& alias)
{
    const std::string seen = Upper(alias.str());
    const std::string counter = aliasCounter_.str();
    // Texts of the same length compare in base-36 order because digits sort before capitals. With
    // the counter at C, a seen "z" moves it to "10", while "A" leaves it alone.
    if (counter.size() < seen.size() || (counter.size() == seen.size() && Upper(counter) <= seen))
        aliasCounter_ = TextString(NextAlias(seen).c_str());
}

// ---- Settings -------------------------------------------------------------------------------

std::uint32_t DocumentGraphics::ResetForDocument(std::uint32_t word)
{
    context_ = word;
    currentElement_.reset();
    modified_ = false;
    std::uint32_t value = 0;
    DocumentProperties* properties = document_ ? document_->GetProperties() : nullptr;
    if (properties) {
        const void* data = nullptr;
        int slotValue = 0;
        int kind = 0;
        if (properties->GetSlot(kGraphicsSaveSlot, data, slotValue, kind)) value = static_cast<std::uint32_t>(slotValue);
        if ((properties->Flags() & DocumentFileObject::kKeepCompanion) != 0) value |= kHasStoreRecords;
    }
    // Must run before flags_ is replaced, as it compares with the old flags: store records that
    // newly appear make the table modified although it was just reset.
    if ((value & kHasStoreRecords) != 0 && (flags_ & kHasStoreRecords) == 0) modified_ = true;
    // These flags belong to a running save: PrepareSave sets them, EndRelocation clears them, and
    // a stored value cannot bring them in.
    value &= ~kOwnFlags;
    flags_ = value;
    return value;
}

void DocumentGraphics::EndRelocation()
{
    flags_ &= ~kOwnFlags;
    relocationMap_.reset();
}

GraphicsTableState DocumentGraphics::State() const
{
    GraphicsTableState state;
    state.context = context_;
    state.flags = flags_;
    state.currentElement = currentElement_.get();
    return state;
}

// ---- Listeners ------------------------------------------------------------------------------

void DocumentGraphics::AddListener(GraphicsTableListener* listener, const std::uint32_t* keys, int count)
{
    if (!listener) return;
    for (const Registration& r : listeners_)
        if (r.listener == listener) return;
    Registration registration{listener, {}};
    // At most 16 keys are kept. With null keys the listener still gets the other notices, but
    // FilterProperty never asks it.
    for (int i = 0; keys && i < count && i < 16; ++i) registration.keys.push_back(keys[i]);
    listeners_.push_back(std::move(registration));
    listener->tables_.push_back(this);
}

void DocumentGraphics::RemoveListener(GraphicsTableListener* listener)
{
    const auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const Registration& r) { return r.listener == listener; });
    if (found == listeners_.end()) return;
    // The position is taken before the erase to correct a pass in progress: with the cursor at 3,
    // removing entry 1 moves it to 2; removing entry 3 keeps it there and restarts own at 0 for
    // the entry that slid in.
    const std::size_t index = static_cast<std::size_t>(found - listeners_.begin());
    listeners_.erase(found);
    // The listener's destructor loops until tables_ is empty, so without this it would not end.
    std::erase(listener->tables_, this);
    // A pass over the listeners' records continues with the one after.
    if (listenerCursor_ && listenerCursor_->registration > index) --listenerCursor_->registration;
    else if (listenerCursor_ && listenerCursor_->registration == index) listenerCursor_->own = 0;
}

bool DocumentGraphics::FilterProperty(std::uint32_t& id, TextString& value)
{
    const GraphicsTableState state = State();
    // The first listener that has the id among its keys and accepts it ends the search; id and
    // value are references, so it can replace both.
    for (const Registration& r : listeners_)
        if (std::find(r.keys.begin(), r.keys.end(), id) != r.keys.end() && r.listener->RewriteProperty(state, id, value)) return true;
    return false;
}

void DocumentGraphics::NotifyPicturesReleased()
{
    if (service_) service_->ReleaseAll();
    const GraphicsTableState state = State();
    for (const Registration& r : listeners_) r.listener->OnPicturesReleased(state);
}

void DocumentGraphics::NotifyPicturesRefreshed()
{
    if (service_) service_->AdvanceRedrawMarks();
    const GraphicsTableState state = State();
    for (const Registration& r : listeners_) r.listener->OnPicturesRefreshed(state);
}

// ---- The document file's calls --------------------------------------------------------------

int DocumentGraphics::SetDisplayMode(int mode) { return static_cast<int>(SetContext(static_cast<std::uint32_t>(mode), nullptr)); }

void DocumentGraphics::ParagraphWritten(const ElementRef& paragraph) { SetCurrentElement(&paragraph); }

void DocumentGraphics::PrepareSave(int saveMode, std::uint32_t flags)
{
    // The save mode's bits are the table's: compare files (0x1), leave
    // files untouched (0x4, a copy) and both files present (0x20).
    flags_ |= static_cast<std::uint32_t>(saveMode) & (kOwnFlags | kBothFilesPresent);
    PrepareSave(flags);
}

void DocumentGraphics::RenameAfterDocument(const TextString& path, const TextString& parent, bool relocate, bool extended)
{
    if (parent.IsEmpty()) SetDocumentLocation(path, TextString(), relocate, extended);
    else SetDocumentPath(path, parent, relocate, extended);
}

TextString DocumentGraphics::FolderText(int index) const
{
    if (index < 0 || index >= kFolders) return {};
    return folders_[static_cast<std::size_t>(index)].GetText();
}

void DocumentGraphics::Flush()
{
    EndRelocation();
    // Clears bit 0 and keeps the other marks, so 0x5 becomes 0x4.
    for (int handle = NextHandle(0); handle != 0; handle = NextHandle(handle))
        if (GraphicObject* object = Object(handle)) object->SetRefreshMarks(static_cast<std::uint16_t>(object->RefreshMarks() & ~0x1u));
}
