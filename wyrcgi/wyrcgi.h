/* The CGI form runner "wyrcgi": posts the name/value pairs of one form to a
 * local CGI program and hands back what the program writes.
 *
 * A caller starts a form with CGIStartForm, adds its pairs with
 * CGIPutNameValuePair under the form kind that CGIStartForm answered, runs
 * the program with CGIProcessForm, asks CGIGetError and CGIGetErrorStr when
 * the answer is unusable, and ends with CGIEndForm. The library keeps one
 * form per process; every text it answers belongs to it and stays valid
 * until CGIEndForm. Texts are zero-terminated 8-bit strings; a null
 * argument counts as an empty text.
 *
 * The library also offers its functions by ordinal through lw_ordinals():
 * ordinal n is the n-th function below. */
#ifndef WYRCGI_WYRCGI_H
#define WYRCGI_WYRCGI_H

#include "platform/dynlib/OrdinalTable.h"

#define WYRCGI_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Form kinds answered by CGIStartForm. */
enum {
    CGI_FORM_NONE = 0, /* the form could not be started */
    CGI_FORM_LOCAL = 1, /* the action names a local program */
    CGI_FORM_FALLBACK = 2 /* the action is a URL; the fallback program runs */
};

/* Error codes of CGIGetError. */
enum {
    CGI_OK = 0,
    CGI_ERR_CLOSE_PIPE = 1, /* a pipe end could not be closed after the exchange */
    CGI_ERR_CLOSE_OUTPUT = 2, /* our copy of the output's write end stayed open; nothing read */
    CGI_ERR_OUTPUT_PIPE = 3, /* the output pipe could not be made */
    CGI_ERR_REDIRECT_OUTPUT = 4, /* standard output could not be given to the program */
    CGI_ERR_INPUT_PIPE = 5, /* the input pipe could not be made */
    CGI_ERR_REDIRECT_INPUT = 6, /* standard input could not be given to the program */
    CGI_ERR_DUPLICATE_INPUT = 7, /* the input's write end could not be kept private */
    CGI_ERR_START = 8, /* the program could not be started */
    CGI_ERR_NO_PROGRAM = 9, /* no program, or it does not exist (text: its path) */
    CGI_ERR_EMPTY_ACTION = 10,
    CGI_ERR_NO_FALLBACK = 11, /* the action is a URL and no fallback program is given */
    CGI_ERR_METHOD = 12 /* the method is not POST */
};

/* Ordinal 1: 1 or 2 (the form kinds above), 0 on error. */
WYRCGI_API int CGIStartForm(const char* method, const char* action, const char* fallback);
/* Ordinal 2: 1 added, 0 without a form; another kind is answered as it came. */
WYRCGI_API int CGIPutNameValuePair(int kind, const char* name, const char* value);
/* Ordinal 3: the program's output; "" for another kind or without a form;
 * null when the program wrote nothing or could not be run. */
WYRCGI_API const char* CGIProcessForm(int kind);
/* Ordinal 4: the last error code, 0 without a form. */
WYRCGI_API int CGIGetError(int kind);
/* Ordinal 5: the last error's text (null when it has none); "Error?"
 * without a form. */
WYRCGI_API const char* CGIGetErrorStr(int kind);
/* Ordinal 6: frees the form; the library has none until it is loaded again. */
WYRCGI_API void CGIEndForm(int kind);

WYRCGI_API const LwOrdinalTable* lw_ordinals(void);

typedef int (*CGIStartFormProc)(const char*, const char*, const char*);
typedef int (*CGIPutNameValuePairProc)(int, const char*, const char*);
typedef const char* (*CGIProcessFormProc)(int);
typedef int (*CGIGetErrorProc)(int);
typedef const char* (*CGIGetErrorStrProc)(int);
typedef void (*CGIEndFormProc)(int);

#define CGI_ORDINAL_COUNT 6

#ifdef __cplusplus
}
#endif

#endif
