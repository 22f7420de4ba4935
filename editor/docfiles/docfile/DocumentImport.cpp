// Opening a document: the choice between the saved record database and
// the document file, and the import of a document file through a filter
// library (tokens into parts, labels and form fields registered, then the
// environment definitions, the document information and the front matter).
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <exception>
#include <algorithm>
#include <optional>
#include <string>

#include "AppAlerts.h"
#include "DocumentFileObject.h"
#include "DocumentFileText.h"
#include "EngineManager.h"
#include "PropertySlots.h"
#include "EnvironmentStack.h"
#include "FileUtil.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "FilterLibrary.h"
#include "TagPropertyStore.h"
#include "TagStoreBindings.h"
#include "TokenText.h"
#include "platform/fs/FileSystem.h"
#include "store/KeyedTableStore.h"
#include "store/TableCursor.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"

namespace {

constexpr unsigned kHeaderOpening = 4056;
constexpr unsigned kDefaultParagraphTagText = 4208;
constexpr int kFolderSection = 726;
constexpr int kFolderKey = 727;
constexpr int kFeatureSlot = 29;
constexpr int kParentSlot = 15;
constexpr int kFrontMatterAppend = 110;

// The token text begins "DDD<".
bool LooksLikeToken(const ByteBuffer* text)
{
    if (!text || text->GetLength() < 4 || !text->GetData()) return false;
    const char* p = text->GetData();
    return p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9' && p[3] == '<';
}

// Reads the class-line replacement of a style file: the first line
// beginning with "DOCSTYLE" in the section of that name.
bool FindDocStyleLine(const std::string& path, const std::string& section, std::string& line)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool inSection = false;
    bool found = false;
    char buffer[4096];
    while (!found && std::fgets(buffer, sizeof buffer, file)) {
        std::string text = buffer;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
        if (!inSection) {
            if (section.size() > 1 && text.size() > section.size() + 1 && text[0] == '[' && text[section.size() + 1] == ']' &&
                strncasecmp(text.c_str() + 1, section.c_str(), section.size()) == 0)
                inSection = true;
            continue;
        }
        if (!text.empty() && text[0] == '[') break;
        if (text.size() >= 8 && strncasecmp(text.c_str(), "DOCSTYLE", 8) == 0) {
            line = text;
            found = true;
        }
    }
    std::fclose(file);
    return found;
}

// Table names of the record database: letters, digits and "_", at least
// two of them; "_undo" at the end names a part's undo table.
bool IsPartName(const std::string& name)
{
    if (name.size() < 2 || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return name.size() < 5 || name.compare(name.size() - 5, 5, "_undo") != 0;
}

}  // namespace

bool DocumentFileObject::Load(const FileSpec& storePath, const FileSpec& firstCompanion, const FileSpec& secondCompanion,
                              const FileSpec& documentPath, FilterLibrary* filter, TagPropertyStore* tags)
{
    struct LoadingScope {
        int& depth;
        explicit LoadingScope(int& d) : depth(d) { ++depth; }
        ~LoadingScope() { --depth; }
    } loading(loading_);
    MakeContainers();
    if (!tags) return false;
    AttachTagStore(tags);
    if (documentPath.GetText().IsEmpty()) return false;
    int result = kNotOpened;
    if (!documentPath.IsUrl()) {
        result = CheckEmergencyCopy(documentPath, secondCompanion, firstCompanion);
        if (result == kNotOpened) result = CheckBackupStore(documentPath, secondCompanion, firstCompanion, storePath, tags);
        if (result == kNotOpened) result = OpenFromCompanion(documentPath, firstCompanion, storePath, tags);
    }
    bool opened = false;
    if (result == kOpenedFromStore) {
        inSync_ = CompareFileModTimes(documentPath, firstCompanion) >= 0;
        opened = true;
    } else if (result == kStoreReadOnlyFailed || result == kNotOpened) {
        if (store_) {
            store_->Close();
            store_.reset();
        }
        // Parts opened on the failed database go with it.
        parts_ = std::make_unique<PartTable>(nullptr);
        if (!filter || !ImportThroughFilter(*filter, storePath, documentPath, firstCompanion, tags)) return false;
        if (properties_ && (properties_->Flags() & kKeepCompanion) != 0) KeepCompanionStore(firstCompanion, storePath);
        opened = true;
        inSync_ = true;
    } else {
        return false;
    }
    // The document's computation definitions go to the running engine.
    if (opened && properties_)
        EngineManager::Instance().RestoreOnOpen(documentPath.GetFileName(false).GetText(), PropertySlots(*properties_),
                                                EngineDocumentNumber());
    if (opened && store_) store_->SetModified(false);
    return opened;
}

bool DocumentFileObject::ImportThroughFilter(FilterLibrary& filter, const FileSpec& storePath, const FileSpec& documentPath,
                                             const FileSpec& firstCompanion, TagPropertyStore* tags)
{
    if (!parts_) MakeContainers();
    AttachTagStore(tags);
    if (!filter.IsLoaded()) {
        ShowAlert(AlertWarning, alertid::kFilterNotLoaded, filter.Path().GetFileName(false).GetText().c_str());
        return false;
    }
    openMode_ = 2;
    if (!documentPath.IsUrl() && (!TestFileAttributes(documentPath, 2) || !IsFolderWritable(documentPath, true))) SetReadOnly(true);
    // A working file left by an earlier run holds nothing of this document.
    // It is emptied, not deleted: its name stays held against another
    // program choosing it in the meantime.
    if (!EmptyExistingFile(storePath)) DeletePath(storePath);
    store_ = std::make_unique<KeyedTableStore>(pages_);
    if (!store_->Open(storePath.GetText(), 1, 2, true)) {
        store_.reset();
        ShowAlert(AlertWarning, alertid::kStoreCannotOpen, storePath.DisplayText().c_str());
        return false;
    }
    FileSpec settingsPath = filter.Path();
    settingsPath.SetExtension(".dat");

    FilterOptions& options = filter.Options();
    options.filterType = filter.GetType();
    int setting = 0;
    if (ReadSetting(824, 858, setting)) {
        options.hasExtraPreamble = setting > 0 ? 1 : 0;
        if (options.hasExtraPreamble) {
            TextString extra;
            ReadSettingText(824, 859, extra);
            filter.ExtraPreamble() = extra;
        }
    }
    if (ReadSetting(setting::kPortableLaTeX, setting::kPortableLaTeXKeepUMacro, setting)) options.settingsByte = setting > 0 ? 1 : 0;

    TextString folder;
    ReadSettingText(kFolderSection, kFolderKey, folder);
    // The filter looks for the document's screen-tag file in the folder the
    // tag store reads it from: without a folder in the settings, the
    // store's own default.
    if (folder.IsEmpty() && tags) folder = tags->StyleFolder();
    // The graphics table follows the paragraphs read; its batch ends on
    // every way out.
    DocumentGraphicsTable* graphics = GraphicsTable(true);
    struct BatchEnd {
        DocumentGraphicsTable* table;
        std::uint32_t previous;
        ~BatchEnd()
        {
            if (table) table->EndBatch(previous);
        }
    } batchEnd{graphics, graphics ? graphics->BeginBatch(documentPath.GetText(), callbacks_ ? callbacks_->LatexParentPath() : TextString(),
                                                         !isExportCopy_)
                                  : 0};
    const int opened = filter.OpenFile(documentPath, settingsPath, kFilterRead, folder, "", "");
    if (opened == 0) {
        ShowAlert(AlertWarning, alertid::kNotADocument, documentPath.DisplayText().c_str());
        int ignored = 0;
        filter.CloseFile(kFilterRead, &ignored);
        return false;
    }
    if (opened < 0) {
        ShowAlert(AlertWarning, alertid::kNoSuchFile, documentPath.DisplayText().c_str());
        return false;
    }
    parts_->SetStore(store_.get());
    std::string currentPart;
    ElementRef ref;
    int count = 0;
    bool failed = false;
    for (;;) {
        TokenRecord* token = nullptr;
        try {
            token = filter.GetToken();
        } catch (const std::exception&) {
            ShowAlert(AlertWarning, alertid::kReadingStopped, count + 1);
            break;
        }
        if (!token || token->code == kTokenEnd) break;
        // An empty paragraph carries no text at all; it is skipped before
        // its text is looked at, so that it never ends the reading.
        if (token->code == kTokenEmpty) continue;
        if (!token->text || !token->text->GetData()) {
            ShowAlert(AlertWarning,
                      token->code == kTokenUnreadable ? alertid::kPartUnreadable
                      : token->code == kTokenBadHead  ? alertid::kBadHead
                                                      : alertid::kReadingStopped,
                      count + 1);
            failed = true;
            break;
        }
        // The filter's error codes carry no paragraph: they are taken as
        // they are; any other token must begin with a paragraph header.
        const bool errorCode = token->code >= kTokenUnreadable && token->code <= kTokenTooLarge;
        const int code = errorCode || LooksLikeToken(token->text) ? token->code : kTokenUnreadable;
        // A reading that stops at an error keeps what came before it, but
        // the file is then known only in part: it is never written over by
        // a save of that part. Before the first paragraph nothing of a
        // document was read (a binary file that happens to hold a document
        // line): it is refused.
        if (code == kTokenUnreadable || code == kTokenBadHead || code == kTokenTooLarge) {
            readInPart_ = true;
            failed = count == 0;
            if (failed) ShowAlert(AlertWarning, alertid::kNothingReadable, documentPath.DisplayText().c_str());
            else
                ShowAlert(AlertWarning, code == kTokenUnreadable ? alertid::kPartUnreadable
                                        : code == kTokenBadHead  ? alertid::kBadHead
                                                                 : alertid::kTooLarge);
            break;
        }
        ++count;
        if (!isExportCopy_ && callbacks_ && (count % 64) == 1) {
            char status[64];
            std::snprintf(status, sizeof status, "Reading paragraph %d", count);
            Status(status);
        }
        const std::string partName = token->part.IsEmpty() ? std::string("MAIN") : token->part.str();
        if (!IsPartName(partName)) {
            // A part the database cannot name is a malformed token.
            readInPart_ = true;
            failed = count == 1;
            if (failed) ShowAlert(AlertWarning, alertid::kNothingReadable, documentPath.DisplayText().c_str());
            else ShowAlert(AlertWarning, alertid::kPartUnreadable);
            break;
        }
        if (partName != currentPart || !ref.IsSet()) {
            TableCursor* part = FindPart(partName.c_str());
            if (!part) part = CreatePart(partName.c_str(), nullptr);
            if (!part) {
                failed = true;  // a part the database cannot hold
                break;
            }
            ref.Attach(part, 0, nullptr);
            ref.MoveLast();
            currentPart = partName;
        }
        if (!ref.InsertAndWrite(*token->text, false, false)) {
            failed = true;
            break;
        }
        ReadTokenIntoPart(*token, ref);
        if (graphics) graphics->ParagraphRead(ref);
    }
    if (failed) {
        int ignored = 0;
        filter.CloseFile(kFilterRead, &ignored);
        return false;
    }

    environments_.SetLength(0);
    if ((filter.Data() & kFilterDataEnvDefinitions) != 0) {
        std::intptr_t cursor = 0;
        do {
            TextString name;
            TextString text;
            int kind = 0;
            cursor = filter.NextEnvTag(cursor, name, text, &kind);
            if (cursor == 0 && name.IsEmpty()) break;
            if (!name.IsEmpty()) {
                RegisterEnvironment(name, text, kind, tags);
                environments_.AppendTextZ(name.c_str());
                environments_.AppendTextZ(text.c_str());
                environments_.AppendTextZ(std::to_string(kind).c_str());
            }
        } while (cursor != 0);
        store_->WriteSystemRecord(environments_, kRecordEnvironments, 0);
    }

    FilterInfo* filterInfo = nullptr;
    // The editor's own copy: the class line may be rewritten in it.
    FilterInfo info;
    if (filter.GetDocInfo(&filterInfo) && filterInfo && info.CopyFrom(*filterInfo)) {
        const char* classLine = info.Text(FilterInfo::kClassLine);
        if (classLine && std::strstr(classLine, "qqaa") && ApplyDocStyle(info, folder) && !IsReadOnly()) store_->SetModified(true);
        properties_->LoadFromFilterInfo(info);
        TextString parent;
        if ((properties_->Flags() & kLatexChild) != 0 && properties_->GetSlotString(kParentSlot, parent) && !parent.IsEmpty())
            ShowAlert(AlertWarning, alertid::kLatexChild, parent.Left(260).c_str());
        if ((properties_->Flags() & kKeepCompanion) == 0) {
            if (!firstCompanion.GetText().IsEmpty() && FileExists(firstCompanion)) DeletePath(firstCompanion);
        } else if ((properties_->Flags() & (0x200u | kNoFrontMatter)) != 0) {
            properties_->SetFlags(properties_->Flags() & ~(kKeepCompanion | 0x1000u));
        }
    } else {
        properties_->SetDefaultClass();
    }
    Status("Document read");
    DocumentStyleSlots slots(*properties_);
    // A screen tag file that cannot be read has said so; the document opens
    // with the built-in tags. Only the author's No to a question stops it.
    if (tags && !tags->LoadStyleFile(slots, false) && tags->LoadDeclined()) {
        int ignored = 0;
        filter.CloseFile(kFilterRead, &ignored);
        return false;
    }
    InsertFrontMatter(filter.GetFrontMatter());
    int features = 0;
    filter.CloseFile(kFilterRead, &features);
    properties_->SetSlot(kFeatureSlot, nullptr, features & 0xFFFF, DocumentProperties::kKindValue, false);
    IndexParagraphTags(tags);
    inSync_ = true;
    return true;
}

bool DocumentFileObject::ReadTokenIntoPart(const TokenRecord& token, const ElementRef& ref)
{
    if (isExportCopy_ || IsContainerClosed(ref.Container())) return true;
    if (labels_) {
        for (const TokenMark& mark : token.marks) {
            const int answer = labels_->Add(mark.text, static_cast<std::uint32_t>(mark.kind), ref, true);
            if (answer == LabelRegistry::kTaken) ShowAlert(AlertInfo, alertid::kLabelTaken, mark.text.c_str());
        }
    }
    if (formFields_)
        for (const TextString& markup : token.formFields) formFields_->AddFromMarkup(markup, ref);
    return true;
}

bool DocumentFileObject::RegisterEnvironment(const TextString& name, const TextString& text, int kind, TagPropertyStore* tags)
{
    if (!tags) return true;
    const char* base = "newenvironment";
    int tagKind = 6;
    bool useName = true;
    switch (kind) {
    case kEnvKindTheorem: base = "newtheorem", tagKind = 7, useName = false; break;
    case kEnvKindField: base = "newfield", tagKind = 5, useName = false; break;
    case kEnvKindList: base = "newlist", tagKind = 9, useName = false; break;
    case kEnvKindMarked: base = "newlist", tagKind = 9, useName = true; break;
    case kEnvKindVerbatim: base = "verbatim", tagKind = 3, useName = false; break;
    default: break;
    }
    tags->AddTagDefinition(name, useName ? name : text, tagKind, base, false);
    return true;
}

void DocumentFileObject::InsertFrontMatter(const TextNode* list)
{
    if (!store_ || store_->IsReadOnly() || !list) return;
    TextString opening = docfile::UiString(kHeaderOpening);
    TextString defaultTag = docfile::UiString(kDefaultParagraphTagText);
    std::string headerOpening;
    if (!opening.IsEmpty()) {
        char formatted[512];
        std::snprintf(formatted, sizeof formatted, opening.c_str(), defaultTag.c_str());
        headerOpening = formatted;
        if (!headerOpening.empty()) headerOpening.pop_back();
    } else {
        headerOpening = "<p type=\"texpara\" tag=\"" + defaultTag.str() + "\"";
    }
    TableCursor* part = FindPart("Abstract");
    if (!part) part = OpenPartTable("Abstract", store_.get(), nullptr);
    if (!part) return;
    ElementRef ref;
    if (!ref.Attach(part, 0, nullptr)) return;
    // The reader hands the abstract's paragraphs to this part; an abstract
    // without text gives none, only the list's mark. It gets a blank
    // paragraph of its own in the mark's place (one space: the writer
    // passes over a paragraph without any text), or the save would drop
    // the environment.
    const bool abstractRead = ref.RecordCount() > 0;
    bool first = true;
    bool append = false;
    auto write = [&](const std::string& token) {
        ByteBuffer record;
        record.Append(token.data(), static_cast<std::uint32_t>(token.size()));
        if (first) {
            ref.MoveFirst();  // an empty part leaves the slot at its start
            if (!ref.InsertAndWrite(record, false, true)) return false;
            first = false;
            return true;
        }
        if (append) ref.MoveLast();
        return ref.InsertAndWrite(record, false, false);
    };
    for (const TextNode* node = list; node; node = node->next) {
        if (node->code == kFrontMatterAppend) {
            if (!abstractRead && !append) {
                const std::string header = headerOpening + " et=\"abstract\" >";
                char digits[8];
                std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
                if (header.size() + 3 <= static_cast<std::size_t>(kMaxHeaderLength) && !write(digits + header + " ")) break;
            }
            append = true;
            continue;
        }
        const std::string textTag = "f_" + std::to_string(node->code - 100);
        const bool hasBody = !(node->code >= 111 && node->code <= 115);
        // The node's text is the entry itself; the buffer, when the
        // filter left one, its short form (the optional argument).
        std::string body;
        if (hasBody && node->text && node->length > 0) body.assign(node->text, static_cast<std::size_t>(node->length));
        std::string caption;
        if (node->buffer && node->buffer->GetData()) caption.assign(node->buffer->GetData(), node->buffer->GetLength());
        std::vector<std::string> pieces;
        std::size_t start = 0;
        for (;;) {
            const std::size_t cut = body.find("\\\\", start);
            pieces.push_back(body.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
            if (cut == std::string::npos) break;
            start = cut + 2;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::string header = headerOpening + " et=\"" + textTag + "\" >";
            const std::size_t headerLength = header.size() + 3;
            if (headerLength > static_cast<std::size_t>(kMaxHeaderLength)) break;
            char digits[8];
            std::snprintf(digits, sizeof digits, "%03zu", headerLength);
            std::string token = digits + header;
            if (i == 0 && !caption.empty()) token += "\\QIT{\\QLS{" + caption + "}}";
            token += pieces[i];
            if (!write(token)) break;
        }
    }
}

void DocumentFileObject::IndexParagraphTags(TagPropertyStore* tags)
{
    if (isExportCopy_ || !tags || !outline_) return;
    TableCursor* main = FindPart("MAIN");
    if (!main) return;
    ElementRef ref;
    if (!ref.Attach(main, 0, nullptr)) return;
    ByteBuffer buffer;
    for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
        const std::uint32_t length = ref.ReadInto(buffer);
        TextString tag;
        if (!docfile::HeaderAttribute(docfile::TokenHeader(buffer.GetData(), length), "tag", 1, tag)) continue;
        if (const std::int32_t level = docfile::HeadingLevel(*tags, tag)) AddOutlineEntry(ref, level);
    }
}

bool FindDocStyle(const TextString& fileName, const TextString& section, const TextString& folder, TextString& out)
{
    std::string path = folder.str();
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += fileName.str();
    const std::optional<std::string> native = lwp::ToNativePath(path);
    std::string line;
    if (!native || !FindDocStyleLine(*native, section.str(), line)) return false;
    out = TextString(line.data(), static_cast<int>(line.size()));
    return true;
}

bool ApplyDocStyle(FilterInfo& info, const TextString& folder)
{
    const char* styleSlot = info.Text(25);
    const char* classLine = info.Text(FilterInfo::kClassLine);
    if (!styleSlot || !classLine) return false;
    const std::string style = styleSlot;
    const std::size_t equals = style.find('=');
    const std::size_t comma = equals == std::string::npos ? std::string::npos : style.find(',', equals + 1);
    if (comma == std::string::npos) return false;
    const std::string file = style.substr(equals + 1, comma - equals - 1);
    const std::size_t next = style.find(',', comma + 1);
    const std::string section = style.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    TextString line;
    if (!FindDocStyle(file.c_str(), section.c_str(), folder, line)) return false;
    const std::string text = line.str();
    const std::size_t valueAt = text.find('=');
    if (valueAt != std::string::npos && valueAt + 1 == text.size()) return false;
    const std::string value = valueAt == std::string::npos ? text : text.substr(valueAt + 1);
    const std::string current = classLine;
    const std::string replaced = current.substr(0, std::min<std::size_t>(14, current.size())) + value;
    if (replaced == current) return false;
    return info.SetText(FilterInfo::kClassLine, replaced.data(), static_cast<int>(replaced.size()));
}
