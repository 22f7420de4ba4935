/* The spelling lexicon "lexspell.so": verification of words against an
 * ordered set of dictionaries (a search path), corrections for a word, user
 * word lists, and conversion between UTF-16 and the library's 8-bit lexicon
 * character sets. Handles are opaque; each is freed by its own function
 * (every free function accepts null). Opening functions return null and
 * store an error code 1 to 6 through their last argument (0 = success).
 *
 * The functions are offered by ordinal through lw_ordinals(): ordinal n is
 * the n-th function below, 1 to 28. */
#ifndef LEXSPELL_LEXSPELL_H
#define LEXSPELL_LEXSPELL_H

#include <stdint.h>

#include "platform/dynlib/OrdinalTable.h"

#define LEXSPELL_API __attribute__((visibility("default")))

/* The work areas the caller provides and keeps (IsWordInit, CorrectInit
 * fill them; their state lives with the search path and is released by
 * SearchPathFree). */
#define LEXSPELL_VERIFY_CONTEXT_BYTES 176
#define LEXSPELL_CORRECT_CONTEXT_BYTES 1761

#ifdef __cplusplus
extern "C" {
#endif

LEXSPELL_API void* MemAlloc(int buffers, int slots); /* 1 */
LEXSPELL_API int MemFree(void* pool); /* 2 */
LEXSPELL_API void* PhonAlloc(const char* path, long offset, int* error); /* 3 */
LEXSPELL_API void PhonFree(void* phon); /* 4 */
LEXSPELL_API void* CoreLexAlloc(const char* path, long offset, int* error); /* 5 */
LEXSPELL_API void CoreLexFree(void* core); /* 6 */
LEXSPELL_API void* LexOpen(const char* path, long offset, void* pool, void* phon, int* error); /* 7 */
LEXSPELL_API void LexFree(void* lex); /* 8 */
LEXSPELL_API void* CacheAlloc(int size, int wordOffset, int language); /* 9 */
LEXSPELL_API void CacheFree(void* cache); /* 10 */
LEXSPELL_API void* ClamOpen(const char* path, int flags, void* pool, void* phon, int* error); /* 11 */
LEXSPELL_API int ClamFree(void* clam); /* 12 */
LEXSPELL_API void* SearchPathAlloc(int capacity); /* 13 */
LEXSPELL_API void SearchPathFree(void* path); /* 14 */
LEXSPELL_API int ClamAdd(const char* word, void* clam); /* 15 */
LEXSPELL_API int ClamDelete(const char* word, void* clam); /* 16 */
LEXSPELL_API int ClamNext(char* buffer68, void* clam); /* 17 */
LEXSPELL_API void* ClamRewind(void* clam); /* 18 */
LEXSPELL_API int SearchPathAdd(void* dictionary, int position, int flags, void* path); /* 19 */
LEXSPELL_API int IsWordInit(void* path, int flags, int language, void* context); /* 20 */
LEXSPELL_API int IsWord(const char* word, void* context, int* abbreviation); /* 21 */
LEXSPELL_API int IsWordAlert(void* context); /* 22 */
LEXSPELL_API int IsWordDisk(void* context); /* 23 */
LEXSPELL_API int CorrectInit(void* path, int flags, int language, void* context); /* 24 */
LEXSPELL_API char** Correct(const char* word, void* context, int capital); /* 25 */
LEXSPELL_API int FromUnicodeToProx(unsigned char* out, const uint16_t* in, int language, unsigned char* marks); /* 26 */
LEXSPELL_API int FromProxToUnicode(uint16_t* out, const unsigned char* in, int language); /* 27 */
LEXSPELL_API int LexCopyright(const char* path, long offset, char* buffer256, int* error); /* 28 */

LEXSPELL_API const LwOrdinalTable* lw_ordinals(void);

#ifdef __cplusplus
}
#endif

#endif
