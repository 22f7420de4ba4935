// The six exports of the CGI form runner, by name and by ordinal.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "FormState.h"
#include "wyrcgi.h"

namespace wyrcgi {

// Keeps the one form that the exports work on: a form is started, name and value pairs are added
// to its body, the program is run, and its answer or error is read back from the same object. The
// form is made when the library loads and is gone after CGIEndForm, so callers must allow for a
// null pointer. The static sits inside the function so that it exists as soon as the load-time
// constructor asks for it.
std::unique_ptr<FormState>& TheForm()
{
    static std::unique_ptr<FormState> form;
    return form;
}

// Asks the loader which file holds this very function, resolves links, and keeps the trailing
// slash, so a name can be appended directly. An empty result leaves such a name relative to the
// current directory.
std::string LibraryFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    char resolved[PATH_MAX];
    std::string path = ::realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "run.cgi", "./run.cgi" and "..\run.cgi" count as local, while "bin/run.cgi" and anything with
// "://" do not. Empty text counts as local too, so CGIStartForm rejects it beforehand.
bool IsLocalRelativeName(std::string_view text)
{
    if (text.empty()) return true;
    std::string slashed(text);
    for (char& c : slashed)
        if (c == '\\') c = '/';
    if (slashed.find("://") != std::string::npos) return false;
    return slashed.find("..") != std::string::npos || slashed.find("./") != std::string::npos || slashed.find('/') == std::string::npos;
}

// Escaping '%' itself keeps literal text apart from escapes: "a b&c" becomes "a%20b%26c", and
// "%20" becomes "%2520".
std::string EscapeValue(std::string_view value)
{
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case ' ': escaped += "%20"; break;
        case '%': escaped += "%25"; break;
        case '&': escaped += "%26"; break;
        case '\\': escaped += "%5c"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

namespace {

std::string_view Text(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

// Folds ASCII letters only, so the result does not depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
        if (x != y) return false;
    }
    return true;
}

// Does nothing once the form has been freed.
void SetError(int code, std::optional<std::string> text = std::nullopt)
{
    if (FormState* form = TheForm().get()) form->SetError(code, std::move(text));
}

bool IsFormKind(int kind) { return kind == CGI_FORM_LOCAL || kind == CGI_FORM_FALLBACK; }

// The form state lives as long as the library is loaded.
__attribute__((constructor)) void CreateForm() { TheForm() = std::make_unique<FormState>(); }

__attribute__((destructor)) void FreeForm() { TheForm().reset(); }

}  // namespace

}  // namespace wyrcgi

using namespace wyrcgi;

extern "C" {

int CGIStartForm(const char* method, const char* action, const char* fallback)
{
    if (!SameIgnoringCase(Text(method), "POST")) {
        SetError(CGI_ERR_METHOD);
        return CGI_FORM_NONE;
    }
    const std::string_view actionText = Text(action);
    if (actionText.empty()) {
        SetError(CGI_ERR_EMPTY_ACTION);
        return CGI_FORM_NONE;
    }
    // A URL is never started itself: the fallback program runs instead, and RunProgram hands it
    // the URL as an ACTION= argument.
    const bool isUrl = actionText.find("://") != std::string_view::npos;
    std::string program(isUrl ? Text(fallback) : actionText);
    if (isUrl && program.empty()) {
        SetError(CGI_ERR_NO_FALLBACK);
        return CGI_FORM_NONE;
    }
    if (IsLocalRelativeName(program)) {
        std::string_view name = program;
        // Only a leading "./" is dropped; a leading ".." stays and is resolved from the library's
        // folder.
        if (name.substr(0, 2) == "./" || name.substr(0, 2) == ".\\") name.remove_prefix(2);
        program = LibraryFolder() + std::string(name);
    }
    FormState* form = TheForm().get();
    if (!ProgramExists(program)) {
        if (form) {
            // Forgetting an earlier program makes a later CGIProcessForm fail instead of running
            // the old one.
            form->program.reset();
            form->SetError(CGI_ERR_NO_PROGRAM, program);
        }
        return CGI_FORM_NONE;
    }
    if (form) {
        form->program = program;
        if (isUrl) form->action = std::string(actionText);
        else form->action.reset();
        form->SetError(CGI_OK);
    }
    return isUrl ? CGI_FORM_FALLBACK : CGI_FORM_LOCAL;
}

int CGIPutNameValuePair(int kind, const char* name, const char* value)
{
    // A failed start's result is handed straight back, so callers may pass it on unchecked.
    if (!IsFormKind(kind)) return kind;
    FormState* form = TheForm().get();
    if (!form) return 0;
    const std::string escaped = EscapeValue(Text(value));
    const std::string_view nameText = Text(name);
    std::string& body = form->body;
    // The buffer grows in steps of a kilobyte beyond what is needed.
    const std::size_t needed = body.size() + nameText.size() + escaped.size() + 2;
    if (body.capacity() < 1024) body.reserve(1024);
    // The 2 in the sum covers '&' and '='. With a capacity of 1024, a need of 1024 reserves 2048.
    if (needed >= body.capacity()) body.reserve(needed + 1024);
    if (!body.empty()) body += '&';
    body.append(nameText);
    body += '=';
    body += escaped;
    return 1;
}

// The pointer refers to the form's own answer, which a further run appends to, so it holds only
// until the next run or CGIEndForm.
const char* CGIProcessForm(int kind)
{
    FormState* form = TheForm().get();
    if (!IsFormKind(kind) || !form) return "";
    if (!RunProgram(*form)) return nullptr;
    return form->answer.empty() ? nullptr : form->answer.c_str();
}

int CGIGetError(int)
{
    const FormState* form = TheForm().get();
    return form ? form->errorCode : 0;
}

// Null means the current error has no text; the fixed string means there is no form.
const char* CGIGetErrorStr(int)
{
    const FormState* form = TheForm().get();
    if (!form) return "Error?";
    return form->errorText ? form->errorText->c_str() : nullptr;
}

// None of the exports makes a new form, so this call comes last.
void CGIEndForm(int) { TheForm().reset(); }

}  // extern "C"

namespace {

template <typename F> void (*AsProc(F function))(void) { return reinterpret_cast<void (*)(void)>(function); }

// These typed constants make the compiler check each export against its declared type before
// AsProc erases it.
constexpr CGIStartFormProc kStart = &CGIStartForm;
constexpr CGIPutNameValuePairProc kPut = &CGIPutNameValuePair;
constexpr CGIProcessFormProc kProcess = &CGIProcessForm;
constexpr CGIGetErrorProc kGetError = &CGIGetError;
constexpr CGIGetErrorStrProc kGetErrorStr = &CGIGetErrorStr;
constexpr CGIEndFormProc kEnd = &CGIEndForm;

// Position is the ordinal, so reordering entries breaks callers that look functions up by number.
void (*const kProcs[CGI_ORDINAL_COUNT])(void) = {
    AsProc(kStart), AsProc(kPut), AsProc(kProcess), AsProc(kGetError), AsProc(kGetErrorStr), AsProc(kEnd),
};

const LwOrdinalTable kOrdinals = {CGI_ORDINAL_COUNT, kProcs};

}  // namespace

extern "C" const LwOrdinalTable* lw_ordinals(void) { return &kOrdinals; }
