// FormLibrary: the editor's handle on the CGI form library for one form.
//
// The library is loaded at run time from a file name the caller gives and
// its six functions are bound by ordinal; one form is then started, filled
// with name/value pairs, processed and ended, and the library unloaded when
// the object goes. Failures of the library become alerts here, so callers
// only see the answers.
#pragma once

#include <cstdint>
#include <memory>

#include "FileSpec.h"
#include "TextString.h"
#include "platform/dynlib/DynLib.h"


// The binding table: the library as loaded and its six functions.
struct FormLibraryBinding {
    static constexpr int kNameSize = 261;  // 260 characters and a zero
    char libraryName[kNameSize] = {};
    lwp::LibraryHandle module = nullptr;
    lwp::LibraryProc startForm = nullptr;  // ordinal 1
    lwp::LibraryProc putPair = nullptr;  // ordinal 2
    lwp::LibraryProc process = nullptr;  // ordinal 3
    lwp::LibraryProc getError = nullptr;  // ordinal 4
    lwp::LibraryProc getErrorText = nullptr;  // ordinal 5
    lwp::LibraryProc endForm = nullptr;  // ordinal 6
};

// Loads the library named by at most 260 characters of the path and binds
// ordinals 1 to 6. A library that cannot be loaded gives alert 5096, one
// without all six ordinals alert 5128 (and is unloaded again); either way
// the module stays none. True when the binding failed.
bool BindOrdinalDll(const TextString& path, FormLibraryBinding& table);
// Unloads the library when loaded and clears the module and the functions.
void UnbindOrdinalDll(FormLibraryBinding& table);

class FormLibrary {
public:
    FormLibrary();
    ~FormLibrary();
    FormLibrary(const FormLibrary&) = delete;
    FormLibrary& operator=(const FormLibrary&) = delete;

    // Keeps the file name and binds the library; true when bound.
    bool Load(const FileSpec& libraryFile);
    bool IsLoaded() const { return binding_ != nullptr; }
    const FileSpec& LibraryFile() const { return file_; }

    // The form kind of the library (1 local program, 2 URL with the
    // fallback program), 0 when not bound or when the form could not be
    // started (then reported).
    int StartForm(const TextString& method, const TextString& action, const TextString& fallback);
    void PutPair(int kind, const TextString& name, const TextString& value);
    // Runs the program; out holds its output (empty when it wrote none).
    // False when the library reports an error (then reported).
    bool Process(int kind, TextString& out);
    void EndForm(int kind);
    // Turns the library's last error into an alert: 8 gives 5128 and 9 gives
    // 5096 with the library's error text, 1 to 7 and 10 to 12 give 5226 with
    // the code; others nothing.
    void ReportError(int kind);

private:
    std::unique_ptr<FormLibraryBinding> binding_;
    FileSpec file_;
};
