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
    kMapleTextResult = 2, /* a result printed by a statement ended by ';' */
    kMapleTextPrinted = 3, /* text printed by a procedure (print, lprint) */
    kMapleTextWarning = 5 /* a warning ("Warning, ...") */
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
 * as first argument; entry[i] is cast to the shape of its slot below.
 * Coordinates are relative to the plot rectangle, y growing upward. The
 * colour word: red in bits 16-23, green 8-15, blue 0-7, a line style in
 * bits 25-27, the thickness (lines) or symbol kind (points) in 28-31. */
typedef struct MapleRenderCallbacks {
    void (*entry[14])(void);
} MapleRenderCallbacks;
enum {
    kMapleRenderPoint = 0,
    kMapleRenderLine = 1,
    kMapleRenderPolygon = 2,
    kMapleRenderText = 3,
    kMapleRenderLine2 = 4,
    kMapleRenderFontText = 5,
    kMapleRenderUnused7 = 6,
    kMapleRenderTextExtent = 7,
    kMapleRenderBegin = 8,
    kMapleRenderUnused10 = 9,
    kMapleRenderOne = 10,
    kMapleRenderQuery = 11,
    kMapleRenderInterrupt = 12
};
typedef void (*MapleRenderPointFn)(void* record, long a, long b, double x, double y, unsigned long colour);
typedef void (*MapleRenderLineFn)(void* record, long a, long b, double x1, double y1, double x2, double y2, unsigned long colour);
typedef void (*MapleRenderPolygonFn)(void* record, long a, long b, int count, const double* xs, const double* ys, unsigned long colour);
/* flags: 1 the text ends at x, 2 it starts there, else centred; 4 y is
 * the top, 8 the baseline, else the middle. The text may be cut in place. */
typedef void (*MapleRenderTextFn)(void* record, long a, long b, double x, double y, char* text, int flags, long c, long d);
/* The font text entry (kMapleRenderFontText) has the same shape: c is the
 * text's colour (0x00RRGGBB) and d its font value, which PlotGetFont
 * (b, d, ...) turns into a family and a style while the call lasts. */
typedef void (*MapleRenderBeginFn)(void* record, long a, long b);
/* code 4: background colour, 5: width, 6: height of the plot rectangle. */
typedef int (*MapleRenderQueryFn)(void* record, long a, long b, int code);
typedef int (*MapleRenderInterruptFn)(void* record, long a, long b);

/* Starts the kernel. argv: "maple", "-b", the library folder (which holds
 * "maple.lib"). Returns a positive kernel handle, or 0 with the reason in
 * errorText (256 bytes, always zero-terminated). */
typedef long (*MapleInitializeFn)(int argc, char** argv, char* errorText);
/* Results of MapleEvaluate. */
enum {
    kMapleEvaluateOk = 0, /* done, no error reported */
    kMapleEvaluateError = 1, /* an error was reported: the command's
                                       own, a stop or the time limit */
    kMapleEvaluateKernelFailed = 2 /* the kernel died (or broke down) during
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

/* Plots. A command that builds a plot (the plot packages' procedures
 * combined by display) makes one plot during MapleEvaluate and hands it to
 * the new plot callback; the plot lives until PlotDispose. A handle that
 * is not a living plot makes the calls below answer their failure forms. */
typedef int (*PlotSetAttributeFn)(void* plot, const char* name, const char* value);
typedef int (*PlotGetAttributeFn)(void* plot, const char* name, char* value, int size);
typedef int (*PlotGetDimensionsFn)(void* plot, int* width, int* height);
typedef void (*PlotDisposeFn)(void* plot);
/* xmin, xmax, ymin, ymax, zmin, zmax. */
typedef void (*PlotGetAxisRangesFn)(void* plot, double* xmin, double* xmax, double* ymin, double* ymax, double* zmin, double* zmax);
/* Null, or an error text owned by the library. */
typedef const char* (*PlotRenderFn)(void* plot, const MapleRenderCallbacks* callbacks, void* record);
/* (value b, value c, family buffer, its size, style buffer, its size, out
 * flag): non-zero when a font was found; the flag 0 says the label is not
 * to be drawn. The style: the words "bold" and "italic" as they apply,
 * then the size in points (0: the drawing's own). */
typedef int (*PlotGetFontFn)(long b, long c, char* family, int familySize, char* style, int styleSize, int* draw);

#ifdef __cplusplus
}
#endif

#endif
