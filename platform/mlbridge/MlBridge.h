// The MathML conversion library "mlbridge": TeX formulas in, MathML out.
//
// It stands in for the outside converter that mathprep loads by name from
// its own folder ("mlbridge.dll", here mlbridge.so). The conversion itself
// is done by MathJax in Node.js processes, started for the run and fed
// over pipes (mlbridge-js/mlbridge.js beside the library): up to three, so
// that a batch of formulas (ConvertMany) is shared out among them, and for a
// long job handed over ahead one for each processor but one, up to six
// (LW_MLBRIDGE_PROCESSES sets the most). Answers are remembered for the
// run: a formula met again is not converted again, until the set-up, the
// packages or a defined command change. The processes are servers that
// outlive the run and keep the answers that depend on the set-up and
// packages alone, so a later run (the same document exported again) is
// answered from them while it has defined no command. Only formulas that
// define commands go to every process; those with labels or tags all go to
// the first one. Small formulas (SmallFormula.h) are answered by the
// library itself, as MathJax answers them, and a run whose formulas are all
// small starts no process.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Receives the converter's replies: code below 1000 with MathML, 1000 and
// above with messages. Returns 1.
typedef int (*MathMLReplyFn)(int code, const char* text);

// Starts the converter. folder: the caller's program folder, ending with a
// separator; prefix: the namespace prefix of the MathML elements ("mml:");
// options: 20 texts (null entries count as empty). 0 on success. It waits
// for no process: a converter that cannot start after all fails the first
// request that needs it.
int Initialize(const char* folder, const char* prefix, const char* const* options);

// Convert one formula (UTF-8), given with or without its dollar delimiters.
// The result comes through the callback. 0 when the converter answered.
int ConvertInline(const char* tex, MathMLReplyFn reply, int flags);
int ConvertDisplay(const char* tex, MathMLReplyFn reply, int flags);

// Converts many formulas in one go: display[i] not 0 for a display formula.
// The replies of formula i come through the callback with index i, in
// order. 0 when the converter answered every formula.
typedef int (*MathMLIndexedReplyFn)(int index, int code, const char* text);
int ConvertMany(int count, const char* const* texts, const int* display, MathMLIndexedReplyFn reply);

// Hands over formulas, in the order they will be asked for, to be
// converted meanwhile: it returns once the processes have said which of
// them they hold from earlier runs (one round trip), and a later ConvertMany,
// ConvertInline or ConvertDisplay of one of them waits only for its own
// answer. Formulas from the first one that defines a command on are left
// to their turn. While formulas handed over before are still being
// converted, it returns at once and hands over nothing: the caller hands
// the whole list again later. 0 when the converter runs.
int ConvertAhead(int count, const char* const* texts, const int* display);

// Tells the converter of formulas the caller will ask for later (as it
// reads the document): when some of them need a converter process (they
// are not small, or a definition came before them) and none is up, the
// processes start now, as many as the formulas met so far keep busy, and
// the caller goes on without waiting; the first request that needs one
// waits only for what is left of its start. A run of small formulas starts
// nothing. 0 always (a process that cannot start fails the first request
// that needs it).
int PrepareConverter(int count, const char* const* texts, const int* display);

// Switches on, for the formulas that follow, the converter's packages that
// match the LaTeX packages named (comma-separated); the others are ignored.
// 0 when the converter answered.
int UsePackages(const char* names);

// The number of formulas sent to the converter processes since the last
// Initialize; a formula sent to every process counts once for each.
long RequestsSent(void);

#ifdef __cplusplus
}
#endif
