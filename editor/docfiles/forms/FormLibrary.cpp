/*
 * Loads a form library at run time and passes one form through it, turning its error codes into
 * alerts. Load fills a binding table by ordinal and keeps it only if all six functions were found,
 * so the other methods need to test just the table's pointer. A caller then uses StartForm,
 * PutPair, Process and EndForm in that order, handing the kind from StartForm to the later calls.
 * Without a bound library these calls do nothing and report failure where they return a result.
 */
#include "FormLibrary.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "AppAlerts.h"
#include "platform/fs/FileSystem.h"
#include "wyrcgi/wyrcgi.h"
#include "AlertIds.h"

namespace {

// The compiler cannot check this cast: the type named must be the signature of the function behind
// that slot, or the call is undefined.
template <typename Proc> Proc As(lwp::LibraryProc proc) { return reinterpret_cast<Proc>(proc); }

}  // namespace

bool BindOrdinalDll(const TextString& path, FormLibraryBinding& table)
{
    // Leaves room for the zero, which memcpy does not add when a long path is cut.
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(path.GetLength()), FormLibraryBinding::kNameSize - 1);
    std::memcpy(table.libraryName, path.c_str(), length);
    table.libraryName[length] = '\0';

    const std::optional<std::string> native = lwp::ToNativePath(table.libraryName);
    // A path with no native form is treated like a library that fails to load.
    table.module = native ? lwp::LoadLibraryPath(*native) : nullptr;
    if (table.module == nullptr) {
        ShowAlert(AlertWarning, alertid::kLibraryMissing, table.libraryName);
        return true;
    }
    // The order carries meaning: ordinal n is stored in slot n - 1, so this array must follow the
    // library's numbering.
    lwp::LibraryProc* const slots[] = {&table.startForm, &table.putPair,      &table.process,
                                       &table.getError,  &table.getErrorText, &table.endForm};
    for (std::uint32_t ordinal = 1; ordinal <= CGI_ORDINAL_COUNT; ++ordinal)
        *slots[ordinal - 1] = lwp::GetProcByOrdinal(table.module, ordinal);
    for (lwp::LibraryProc* slot : slots) {
        if (*slot == nullptr) {
            ShowAlert(AlertWarning, alertid::kFormLibraryBroken, table.libraryName);
            // Binding is all or nothing: one missing function also unloads the module and clears
            // those already found.
            UnbindOrdinalDll(table);
            return true;
        }
    }
    return false;
}

// Can be called again on the same table, since the cleared module makes a second call skip the
// unload.
void UnbindOrdinalDll(FormLibraryBinding& table)
{
    if (table.module != nullptr) lwp::FreeLibrary(table.module);
    table.module = nullptr;
    table.startForm = table.putPair = table.process = nullptr;
    table.getError = table.getErrorText = table.endForm = nullptr;
}

FormLibrary::FormLibrary() = default;

FormLibrary::~FormLibrary()
{
    // Destroying the table alone would not unload the library, as the struct has no destructor.
    if (binding_) UnbindOrdinalDll(*binding_);
}

bool FormLibrary::Load(const FileSpec& libraryFile)
{
    // Kept even when the load fails, so LibraryFile() names the last file tried.
    file_ = libraryFile;
    if (binding_) UnbindOrdinalDll(*binding_);
    binding_ = std::make_unique<FormLibraryBinding>();
    BindOrdinalDll(file_.GetText(), *binding_);
    // The module tells the outcome, so the result of the bind is not needed. Dropping the table
    // here is what lets a non-null binding_ mean that all six functions can be called.
    if (binding_->module == nullptr) binding_.reset();
    return binding_ != nullptr;
}

int FormLibrary::StartForm(const TextString& method, const TextString& action, const TextString& fallback)
{
    if (!binding_) return 0;
    const int kind = As<CGIStartFormProc>(binding_->startForm)(method.c_str(), action.c_str(), fallback.c_str());
    if (kind == 0) ReportError(kind);
    return kind;
}

void FormLibrary::PutPair(int kind, const TextString& name, const TextString& value)
{
    if (binding_) As<CGIPutNameValuePairProc>(binding_->putPair)(kind, name.c_str(), value.c_str());
}

bool FormLibrary::Process(int kind, TextString& out)
{
    out.Empty();
    if (!binding_) return false;
    // A null answer only means no output; whether the run failed is asked separately below.
    if (const char* answer = As<CGIProcessFormProc>(binding_->process)(kind)) out = answer;
    if (As<CGIGetErrorProc>(binding_->getError)(kind) == 0) return true;
    ReportError(kind);
    return false;
}

void FormLibrary::EndForm(int kind)
{
    if (binding_) As<CGIEndFormProc>(binding_->endForm)(kind);
}

void FormLibrary::ReportError(int kind)
{
    if (!binding_) return;
    const int code = As<CGIGetErrorProc>(binding_->getError)(kind);
    const char* text = As<CGIGetErrorStrProc>(binding_->getErrorText)(kind);
    // The text is printed through a "%s" of the alert, never as a format.
    switch (code) {
    // A null error text is replaced, because "%s" needs a valid string.
    case CGI_ERR_START: ShowAlert(AlertWarning, alertid::kFormLibraryBroken, text ? text : ""); break;
    case CGI_ERR_NO_PROGRAM: ShowAlert(AlertWarning, alertid::kLibraryMissing, text ? text : ""); break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    // These codes pass the number itself to the alert instead of the library's text.
    case 12: ShowAlert(AlertWarning, alertid::kFormError, code); break;
    default: break;
    }
}
