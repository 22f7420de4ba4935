/*
 * Binds document function names to engine functions in two ordered maps, one keyed by document
 * function and one by engine name, both under a prefix that keeps documents apart. AddBinding
 * creates the maps on the first binding and fills the forward one before the reverse one; lookups
 * then read them and answer 0 or false while no maps exist. Removal by key touches the forward map
 * and counts_, while reverse entries go through RemoveReverse or DropDocumentBindings. The writers
 * walk the forward map and turn each matching binding into a storage or display line.
 */
#include "EngineNameTable.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngineWrapper.h"

std::string DocumentPrefix(std::uint16_t document)
{
    // The largest document number gives "q65535", six characters and the zero byte, so 16 bytes
    // are enough.
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "q%d", static_cast<int>(document));
    return prefix;
}

namespace {

bool EndsWith(const std::string& text, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

bool EngineNameTable::AddBinding(const char* documentText, const char* engineText, const char* documentFunction, const char* engineName,
                                 const char* packages, const char* file, std::uint16_t document, bool withArguments, bool loaded)
{
    // Names may have at most 119 characters; with the longest prefix of 6 that makes a key of 125,
    // still under kKeyLimit.
    if (!documentFunction || !engineName || std::strlen(documentFunction) >= kNameLimit || std::strlen(engineName) >= kNameLimit)
        return false;
    // Both maps are made together, so the other methods can test one pointer and use either map.
    if (!bindings_) {
        bindings_ = std::make_unique<std::map<std::string, FunctionBinding>>();
        reverse_ = std::make_unique<std::map<std::string, ReverseBinding>>();
    }
    FunctionBinding binding;
    binding.kind = withArguments ? 7 : 6;
    binding.document = document;
    binding.packages = packages ? packages : "";
    binding.file = file ? file : "";
    binding.engineName = engineName;
    binding.documentText = documentText ? documentText : "";
    binding.engineText = engineText ? engineText : "";
    // The forward entry goes in first, because StoreReverse may then remove the binding that the
    // engine name had before. Count comes last, after a replaced binding has been uncounted.
    StoreBinding(DocumentPrefix(document) + documentFunction, std::move(binding));
    StoreReverse(engineName, document, withArguments, documentFunction);
    counts_.Count(document, loaded);
    return true;
}

void EngineNameTable::StoreBinding(const std::string& key, FunctionBinding binding)
{
    // Removing through RemoveKey uncounts a binding that is being replaced; a plain overwrite
    // would let AddBinding count the same key twice.
    RemoveKey(key);
    (*bindings_)[key] = std::move(binding);
}

void EngineNameTable::StoreReverse(const char* engineName, std::uint16_t document, bool withArguments, const char* documentFunction)
{
    const std::string key = DocumentPrefix(document) + engineName;
    auto found = reverse_->find(key);
    if (found != reverse_->end()) {
        // The engine name moves to the new document function: the binding
        // it pointed at goes.
        const std::string old = DocumentPrefix(found->second.document) + found->second.documentFunction;
        // When the same pair is bound again, old is the key just stored, and without this
        // comparison the new binding would be deleted at once.
        if (old != DocumentPrefix(document) + documentFunction) RemoveKey(old);
    }
    if (!reverse_ || reverse_->count(key)) return;
    (*reverse_)[key] = ReverseBinding{withArguments ? 7 : 6, document, documentFunction};
}

bool EngineNameTable::RemoveKey(const std::string& key)
{
    if (!bindings_) return false;
    auto found = bindings_->find(key);
    if (found == bindings_->end()) return false;
    // The document number is read from the entry, so this has to come before the erase.
    counts_.Uncount(found->second.document);
    bindings_->erase(found);
    return true;
}

// A usable key takes precedence and documentFunction is then not tried, even if nothing was
// removed. The function name serves when key is null or has 128 characters or more.
bool EngineNameTable::RemoveBinding(const char* key, const char* documentFunction, std::uint16_t document)
{
    bool removed = false;
    if (key && std::strlen(key) < kKeyLimit) {
        removed = RemoveKey(key);
        TextString placeholder;
        // A key such as "q3gcdQLF" that is not stored under that spelling is tried again as
        // "q3\limfunc{gcd}".
        if (!removed && MakePlaceholderName(key, placeholder, document)) removed = RemoveKey(placeholder.str());
    } else if (documentFunction && std::strlen(documentFunction) < kNameLimit) {
        removed = RemoveKey(DocumentPrefix(document) + documentFunction);
    }
    return removed;
}

// Exactly length bytes of engineName are used, so the name need not end in a zero byte there.
void EngineNameTable::RemoveReverse(const char* engineName, int length, std::uint16_t document)
{
    if (!reverse_ || !engineName) return;
    reverse_->erase(DocumentPrefix(document) + std::string(engineName, static_cast<std::size_t>(length)));
}

// Answers 7 for a binding with an argument list, 6 for one without and 0 for an unknown name. The
// name may be a document function or an engine name, with or without the document's prefix.
int EngineNameTable::LookupKind(const char* name, int length, std::uint16_t document) const
{
    if (!bindings_ || !name || length <= 0) return 0;
    const std::string text(name, static_cast<std::size_t>(length));
    const std::string prefix = DocumentPrefix(document);
    std::string key;
    // The character after the prefix must be a letter or a backslash, so for document 1 the text
    // "q12f" does not pass as a key of that document and is looked up as "q1q12f".
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
        (std::isalpha(static_cast<unsigned char>(text[prefix.size()])) || text[prefix.size()] == '\\')) {
        if (text.size() >= kKeyLimit) return 0;
        key = text;
    } else {
        if (text.size() >= kNameLimit) return 0;
        key = prefix + text;
    }
    // The forward map is asked first, so a document function wins over an engine name of the same
    // spelling.
    if (auto found = bindings_->find(key); found != bindings_->end()) return found->second.kind;
    if (auto found = reverse_->find(key); found != reverse_->end()) return found->second.kind;
    return 0;
}

// The key must already carry its document prefix. The name is appended to what out holds, and out
// stays as it was on false.
bool EngineNameTable::CopyEngineName(const char* key, TextString& out) const
{
    if (!bindings_ || !key) return false;
    auto found = bindings_->find(key);
    if (found == bindings_->end()) return false;
    out.AppendText(found->second.engineName.c_str());
    return true;
}

bool EngineNameTable::CopyDocumentFunction(const char* engineName, TextString& out, std::uint16_t document) const
{
    if (!reverse_ || !engineName) return false;
    auto found = reverse_->find(DocumentPrefix(document) + engineName);
    if (found == reverse_->end()) return false;
    const std::string& text = found->second.documentFunction;
    if (text.find("func{") != std::string::npos && text.size() >= 2) out.AppendText(text.substr(1, text.size() - 2).c_str());
    else out.AppendText(text.c_str());
    return true;
}

// Document text "$f(x)$" and engine text "g(x)" give "$f(x)\leftrightarrow$ g(x)": the closing
// dollar moves behind the arrow to keep the arrow inside the mathematics. With file F and packages
// "32" the storage form adds " ... F##32", the display form " ... F :: readlib".
std::string EngineNameTable::FormatDefinitionLine(const FunctionBinding& binding, std::size_t capacity, bool displayForm,
                                                  EngineWrapper* wrapper)
{
    std::string line = binding.documentText;
    std::string separator = " ";
    if (!line.empty() && line.back() == '$') {
        line.pop_back();
        separator = "$ ";
    }
    line += "\\leftrightarrow" + separator;
    // Engine text that would bring the line to capacity or beyond is left out whole, not cut; the
    // suffix below is treated the same way.
    if (line.size() + binding.engineText.size() < capacity) line += binding.engineText;
    std::string suffix;
    if (!binding.file.empty()) suffix = " ... " + binding.file;
    if (!displayForm) {
        if (!binding.packages.empty()) suffix += "##" + binding.packages;
    } else if (!binding.packages.empty()) {
        // atoi takes the leading number of the package list, so the display names just the first
        // package.
        const int first = std::atoi(binding.packages.c_str());
        TextString name;
        if (first == 32) suffix += " :: readlib";
        else if (wrapper && wrapper->PackageName(first, name)) suffix += " :: package " + name.str();
    }
    if (line.size() + suffix.size() < capacity) line += suffix;
    return line;
}

int EngineNameTable::WriteLines(ByteBuffer& out, std::uint16_t document, bool displayForm, const char* before, const char* after,
                                EngineWrapper* wrapper) const
{
    if (!bindings_) return 0;
    int count = 0;
    for (const auto& [key, binding] : *bindings_) {
        // The map holds the bindings of all documents, so the stored number selects them; count
        // covers just the lines written.
        if (binding.document != document) continue;
        out.AppendText(before);
        const std::string line = FormatDefinitionLine(binding, 256, displayForm, wrapper);
        out.Append(line.data(), static_cast<std::uint32_t>(line.size()));
        // A storage line ends in its zero byte.
        if (displayForm) out.AppendText(after);
        else out.AppendByte(0);
        ++count;
    }
    return count;
}

int EngineNameTable::WriteDocumentBindings(ByteBuffer& out, std::uint16_t document) const
{
    return WriteLines(out, document, false, "", "", nullptr);
}

int EngineNameTable::WriteBindingsForDisplay(const char* paragraphPrefix, const char* mathMarker, ByteBuffer& out, std::uint16_t document,
                                             EngineWrapper* wrapper) const
{
    const std::string before = std::string(mathMarker ? mathMarker : "") + "{" + (paragraphPrefix ? paragraphPrefix : "");
    return WriteLines(out, document, true, before.c_str(), "}", wrapper);
}

void EngineNameTable::DropDocumentBindings(std::uint16_t document)
{
    if (bindings_) {
        // Comparing the stored number instead of the key's start keeps documents 1 and 12 apart,
        // as "q12" also begins with "q1".
        for (auto it = bindings_->begin(); it != bindings_->end();) {
            if (it->second.document == document) it = bindings_->erase(it);
            else ++it;
        }
        for (auto it = reverse_->begin(); it != reverse_->end();) {
            if (it->second.document == document) it = reverse_->erase(it);
            else ++it;
        }
        // Once no document has a binding left, both maps are freed together and HasTables answers
        // false again.
        if (bindings_->empty()) {
            bindings_.reset();
            reverse_.reset();
        }
    }
    // The erasures above bypass RemoveKey, so the document's count is reset here in one step, also
    // when no maps exist.
    counts_.ResetCount(document);
}

void EngineNameTable::ForgetDocument(std::uint16_t document)
{
    DropDocumentBindings(document);
    counts_.RemoveDocument(document);
}

bool EngineNameTable::MakePlaceholderName(const char* key, TextString& out, std::uint16_t document)
{
    if (!key) return false;
    const std::string text(key);
    const std::string prefix = DocumentPrefix(document);
    // At least one character must stand between the prefix and the three-letter ending: for
    // document 3, "q3QVF" is refused and "q3xQVF" becomes "q3\func{x}".
    if (text.size() <= prefix.size() + 3 || text.compare(0, prefix.size(), prefix) != 0) return false;
    const bool limit = EndsWith(text, "QLF");
    if (!limit && !EndsWith(text, "QVF")) return false;
    const std::string name = text.substr(prefix.size(), text.size() - prefix.size() - 3);
    out = TextString((prefix + (limit ? "\\limfunc{" : "\\func{") + name + "}").c_str());
    return true;
}
