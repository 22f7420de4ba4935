// Editor command objects: an editor operation chosen by its kind (1 to
// 217), given its arguments as text and executed against a document's
// command target. Most kinds build a request and route it at once, so that
// the edit runs exactly as if the view had issued it; a few change
// settings or the engine's options, or run other kinds.
//
// Settings that kinds read and write go through CommandSettings, which the
// application installs over its settings database; without one every
// setting reads as missing and writes go nowhere.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EditorServices.h"
#include "TextString.h"

class DocumentCommandTarget;
class EngineRequest;

// The settings the command kinds use, by (section, key).
class CommandSettings {
public:
    virtual ~CommandSettings();
    virtual bool ReadInt(int section, int key, std::int32_t& out) = 0;
    virtual bool ReadText(int section, int key, TextString& out) = 0;
    virtual void WriteInt(int section, int key, std::int32_t value) = 0;
    virtual void WriteText(int section, int key, const TextString& value) = 0;
};
inline CommandSettings* GetCommandSettings() { return Services().commandSettings; }
// The application's matrix limits (10 each until start-up sets them).
void SetMatrixLimits(int rows, int columns);

// Text of a dimension to twips in a unit type (frameunit::Type of
// DefaultFrameRecord.h), rounded; and back.
std::int32_t DimensionTextToTwips(const char* text, int units);
TextString TwipsToDimensionText(std::int32_t twips, int units);

// The base of every kind's implementation; the defaults refuse arguments
// and answer empty values.
class EditCommandImpl {
public:
    virtual ~EditCommandImpl();
    virtual void Execute(DocumentCommandTarget* context) = 0;
    virtual bool ReservedQuery() { return false; }
    virtual bool SetWordArgument(std::uint32_t) { return false; }
    // The list is the caller's and must outlive the next Execute.
    virtual bool SetArguments(const std::vector<TextString>*) { return false; }
    virtual bool SetArgument(const TextString&) { return false; }
    virtual void SetCommandId(std::int32_t) {}
    virtual TextString GetIndexedValue(DocumentCommandTarget*, int) { return TextString(); }
    virtual TextString GetValue(DocumentCommandTarget*) { return TextString(); }
};

class EditCommand {
public:
    // Kinds 1 to 217 but 13, 14, 88, 89 and 162 have an implementation;
    // any other gives kind 0 without one.
    explicit EditCommand(int kind);
    ~EditCommand();
    EditCommand(const EditCommand&) = delete;
    EditCommand& operator=(const EditCommand&) = delete;

    int Kind() const { return kind_; }
    bool HasImplementation() const { return impl_ != nullptr; }
    // Destroys the implementation; the holder does nothing afterwards.
    void Release() { impl_.reset(); }
    void Execute(DocumentCommandTarget* context);
    bool SetArgument(const TextString& text);
    bool SetArguments(const std::vector<TextString>* list);
    bool SetWordArgument(std::uint32_t value);
    void SetCommandId(std::int32_t value);
    TextString GetIndexedValue(DocumentCommandTarget* context, int index);
    TextString GetValue(DocumentCommandTarget* context);

private:
    int kind_;
    std::unique_ptr<EditCommandImpl> impl_;
};

// Routes a request at once; the receiver's answer.
bool DispatchRequest(EngineRequest& request);
// Types one character through the insert request CharRequest builds.
bool InsertCharacter(char16_t code, DocumentCommandTarget* context, std::uint32_t flag);
