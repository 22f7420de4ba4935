/* The Maple engine library "lwmaple" (lwmaple.so; settings and resources
 * may name it "lwmaple.dll"): the entry points the editor's Maple engine
 * binds by name, and the callback tables it hands in.
 *
 * The kernel is our engine host program ("lwenginehost", beside the
 * library), run as a child process and spoken to over pipes; the library
 * itself holds no computer algebra. One kernel per process.
 *
 * Plain C, so that the binding can include it; the binding must still bind
 * every entry point by name at run time. */
#ifndef LW_STANDINS_MAPLELIBRARY_H
#define LW_STANDINS_MAPLELIBRARY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of the text output callback. */
enum {
    kMapleTextResult = 2,   /* a result printed by a statement ended by ';' */
    kMapleTextPrinted = 3,  /* text printed by a procedure (print, lprint) */
    kMapleTextWarning = 5   /* a warning ("Warning, ...") */
};

/* The nine kernel callbacks, in the order of the table. data is the user
 * data given to MapleEvaluate. Entries 5 to 8 are never called (null). */
typedef void (*MapleTextFn)(void* data, int kind, const char* text);
typedef void (*MapleErrorFn)(void* data, long offset, const char* text);
/* a: kilobytes in use, b: kilobytes allocated, c: CPU milliseconds of the
 * kernel, d: 0. */
typedef void (*MapleStatusFn)(void* data, long a, long b, long c, long d);
typedef void (*MapleNewPlotFn)(void* data, void* plot);
typedef void (*MapleUnusedFn)(void);
/* 1 when the user asked to stop the computation, else 0. */
typedef int (*MapleInterruptFn)(void* data);

typedef struct MapleCallbacks {
    MapleTextFn text;
    MapleErrorFn error;
    MapleStatusFn status;
    MapleNewPlotFn newPlot;
    MapleUnusedFn unused5;
    MapleUnusedFn unused6;
    MapleUnusedFn unused7;
    MapleUnusedFn unused8;
    MapleInterruptFn interrupt;
} MapleCallbacks;

/* The fourteen drawing callbacks of PlotRender, each with the plot record
 * as first argument; their shapes belong to the plot drawing code. */
typedef struct MapleRenderCallbacks {
    void (*entry[14])(void);
} MapleRenderCallbacks;

/* Starts the kernel. argv: "maple", "-b", the library folder (which holds
 * "maple.lib"). Returns a positive kernel handle, or 0 with the reason in
 * errorText (256 bytes, always zero-terminated). */
typedef long (*MapleInitializeFn)(int argc, char** argv, char* errorText);
/* Results of MapleEvaluate. */
enum {
    kMapleEvaluateOk = 0,           /* done, no error reported */
    kMapleEvaluateError = 1,        /* an error was reported: the command's
                                       own, a stop or the time limit */
    kMapleEvaluateKernelFailed = 2  /* the kernel died (or broke down) during
                                       the command: reported, and restarted
                                       with the definitions made so far when
                                       that was possible */
};

/* Evaluates one command text (statements ended by ';' or ':'). Output,
 * errors and status arrive through the callbacks during the call; the call
 * returns when the command is done, was stopped (the interrupt callback),
 * ran past the time limit or the kernel died. The last three are reported
 * through the error callback, and the kernel restarted. */
typedef int (*MapleEvaluateFn)(long kernel, const char* text, const MapleCallbacks* callbacks, void* data);
/* Ends the kernel. */
typedef void (*MapleQuitFn)(long kernel);

/* Plots. This kernel never makes plots (the new plot callback is never
 * called), so every plot handle handed in is unknown: the calls below
 * answer with their failure forms. */
typedef int (*PlotSetAttributeFn)(void* plot, const char* name, const char* value);
typedef int (*PlotGetAttributeFn)(void* plot, const char* name, char* value, int size);
typedef int (*PlotGetDimensionsFn)(void* plot, int* width, int* height);
typedef void (*PlotDisposeFn)(void* plot);
/* xmin, xmax, ymin, ymax, zmin, zmax. */
typedef void (*PlotGetAxisRangesFn)(void* plot, double* xmin, double* xmax, double* ymin, double* ymax,
                                    double* zmin, double* zmax);
/* Null, or an error text owned by the library. */
typedef const char* (*PlotRenderFn)(void* plot, const MapleRenderCallbacks* callbacks, void* record);
/* (value b, value c, family buffer, its size, style buffer, its size, out
 * flag): non-zero when a font was found; the flag 0 says the label is not
 * to be drawn. */
typedef int (*PlotGetFontFn)(long b, long c, char* family, int familySize, char* style, int styleSize, int* draw);

#ifdef __cplusplus
}
#endif

#endif
