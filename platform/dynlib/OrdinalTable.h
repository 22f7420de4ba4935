/* The table through which a library offers its functions by ordinal.
 *
 * A library that is bound by ordinal exports one C function,
 *   const LwOrdinalTable* lw_ordinals(void);
 * whose table holds count entries; procs[n - 1] is ordinal n, null where the
 * library has no such ordinal. The functions keep their own names too.
 * Plain C, so that any library can include it. */
#ifndef LW_PLATFORM_DYNLIB_ORDINALTABLE_H
#define LW_PLATFORM_DYNLIB_ORDINALTABLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LwOrdinalTable {
    uint32_t count;
    void (*const* procs)(void);
} LwOrdinalTable;

typedef const LwOrdinalTable* (*LwOrdinalsProc)(void);

#define LW_ORDINALS_SYMBOL "lw_ordinals"

#ifdef __cplusplus
}
#endif

#endif
