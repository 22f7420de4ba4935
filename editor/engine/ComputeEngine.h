// ComputeEngine: the computation engine behind the engine manager. The
// engine host (a process or library that evaluates mathematics) implements
// it; the manager is the only caller. Texts are the engine's own input and
// reply forms; an engine never sees requests or documents.
#pragma once

#include <cstdint>

#include "TextString.h"

class ComputeEngine {
public:
    virtual ~ComputeEngine();
    // The engine kind the manager reports (1 or 4).
    virtual int Kind() const = 0;
    // Evaluates the text for the command id; the reply text (a result or
    // one of the need words such as "needvars"). False: the engine failed
    // and reply holds its message.
    virtual bool Evaluate(std::int32_t commandId, const TextString& text, TextString& reply) = 0;
    // An option code and value for the engine itself.
    virtual void SetOption(std::int32_t code, std::int32_t value) = 0;
    // Definitions: a definition text ("name = expression"), forgetting a
    // name, all of them as one text and back.
    virtual bool Define(const TextString& text) = 0;
    virtual bool Undefine(const TextString& name) = 0;
    virtual void ClearDefinitions() = 0;
    virtual TextString DefinitionsText() = 0;
    virtual bool LoadDefinitions(const TextString& text) = 0;
    // Binds a document function (its name as the document writes it, as
    // \func{f}) to an engine function, with the engine's package list
    // and the file the function is read from (either may be empty). An
    // engine without function bindings refuses: false.
    virtual bool Bind(const TextString& documentFunction, const TextString& engineFunction,
                      const TextString& packages, const TextString& file);
    // Clears the engine's error state after a failed evaluation.
    virtual void ResetError() = 0;
};
