// EngineNameTable: the bindings of document function names to engine
// functions, per document ("f is the engine's g, read from file F, needing
// packages P"), looked up in both directions. Keys carry the document
// prefix "q<document number>".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "DefinitionCounts.h"
#include "TextString.h"

class EngineWrapper;

std::string DocumentPrefix(std::uint16_t document);

struct FunctionBinding {
    int kind = 6;  // 7 when the document name was written with an argument list
    std::uint16_t document = 0;
    std::string packages;
    std::string file;
    std::string engineName;
    std::string documentText;
    std::string engineText;
};

struct ReverseBinding {
    int kind = 6;
    std::uint16_t document = 0;
    std::string documentFunction;
};

class EngineNameTable {
public:
    static constexpr std::size_t kNameLimit = 120;
    static constexpr std::size_t kKeyLimit = 128;

    bool AddBinding(const char* documentText, const char* engineText, const char* documentFunction, const char* engineName,
                    const char* packages, const char* file, std::uint16_t document, bool withArguments, bool loaded);
    bool RemoveBinding(const char* key, const char* documentFunction, std::uint16_t document);
    void RemoveReverse(const char* engineName, int length, std::uint16_t document);
    int LookupKind(const char* name, int length, std::uint16_t document) const;
    bool CopyEngineName(const char* key, TextString& out) const;
    bool CopyDocumentFunction(const char* engineName, TextString& out, std::uint16_t document) const;
    int WriteDocumentBindings(ByteBuffer& out, std::uint16_t document) const;
    // The bindings as the definitions list shows them: math marker, "{",
    // paragraph prefix, the display line, "}".
    int WriteBindingsForDisplay(const char* paragraphPrefix, const char* mathMarker, ByteBuffer& out, std::uint16_t document,
                                EngineWrapper* wrapper) const;
    void DropDocumentBindings(std::uint16_t document);
    void ForgetDocument(std::uint16_t document);
    static bool MakePlaceholderName(const char* key, TextString& out, std::uint16_t document);
    // A storage (or display) line of one binding.
    static std::string FormatDefinitionLine(const FunctionBinding& binding, std::size_t capacity, bool displayForm, EngineWrapper* wrapper);

    void AddDocument(std::uint16_t document) { counts_.AddDocument(document); }
    bool HasDocument(std::uint16_t document) const { return counts_.HasDocument(document); }
    bool IsModified(std::uint16_t document) const { return counts_.IsModified(document); }
    void MarkSaved(std::uint16_t document) { counts_.MarkSaved(document); }
    bool HasTables() const { return bindings_ != nullptr; }
    const std::map<std::string, FunctionBinding>* Bindings() const { return bindings_.get(); }

private:
    void StoreBinding(const std::string& key, FunctionBinding binding);
    void StoreReverse(const char* engineName, std::uint16_t document, bool withArguments, const char* documentFunction);
    bool RemoveKey(const std::string& key);
    int WriteLines(ByteBuffer& out, std::uint16_t document, bool displayForm, const char* before, const char* after,
                   EngineWrapper* wrapper) const;

    std::unique_ptr<std::map<std::string, FunctionBinding>> bindings_;
    std::unique_ptr<std::map<std::string, ReverseBinding>> reverse_;
    DefinitionCounts counts_;
};
