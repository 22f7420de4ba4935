/* The indexed record store "keyindex": records under keys in the tables of
 * one index file, shared between processes through byte-range locks.
 *
 * A program asks for a client on a file with libNewClient and then stores,
 * finds, walks and deletes records through KeyIndexFunc. Every function
 * answers 1 for success and 0 for failure unless said otherwise; there are
 * no error texts. Calls must not overlap: a program with several threads
 * serialises them.
 *
 * The library also offers its functions by ordinal through lw_ordinals():
 * ordinal n is the n-th entry of the table below (there is no ordinal 12). */
#ifndef KEYINDEX_KEYINDEX_H
#define KEYINDEX_KEYINDEX_H

#include <stdint.h>

#include "platform/dynlib/OrdinalTable.h"

#define KEYINDEX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Operations of KeyIndexFunc. */
enum {
    KI_INSERT = 1, /* table, key, *position, record, *length */
    KI_REPLACE = 2, /* table, key, *position, record, *length */
    KI_FIRST = 3, /* table, *length -> key, *position, record */
    KI_PREVIOUS = 4, /* table (key and *position re-synchronise in key mode 0) */
    KI_NEXT = 5,
    KI_LAST = 6,
    KI_FIND = 7, /* the caller's key searched in place */
    KI_FIND_COPY = 8, /* the key checked and copied first */
    KI_DELETE = 9, /* table, key, *position */
    KI_NEXT_NUMBER = 10, /* -> *position */
    KI_TABLE_COUNT = 11, /* table -> *position */
    KI_READ_HEADER = 12, /* record (100 bytes), *length >= 80 */
    KI_WRITE_HEADER = 13 /* record, *length >= 80 (>= 100 with the table map) */
};

/* Record length modes of the reading operations: KI_NO_DATA reads nothing,
 * 0 asks only for the record's total length, any other value n reads up to
 * n bytes. */
#define KI_NO_DATA 0xFFFFFFFFu

/* Key modes of libNewClient: KI_KEY_MODE_COUNTED keys begin with the number
 * of key bytes that follow; any other mode takes NUL-terminated keys. */
enum { KI_KEY_MODE_STRING = 0, KI_KEY_MODE_COUNTED = 7 };

/* Share types and access of libNewClient. */
enum { KI_SHARE_EXCLUSIVE = 1, KI_SHARE_SHARED = 2 };
enum { KI_ACCESS_READ = 1, KI_ACCESS_READ_WRITE = 2 };

KEYINDEX_API int KeyIndexFunc(int op, int client, int table, unsigned char* key, int* position, unsigned char* record,
                              unsigned int* recordLength);
KEYINDEX_API int libRecSize(void);
KEYINDEX_API int libNewClient(const char* fileName, int keyMode, int shareType, int access);
KEYINDEX_API int libClearIndex(int client, int table);
KEYINDEX_API int libGetMaxIndex(void);
KEYINDEX_API int libClose(int client);
KEYINDEX_API int libFlush(int client);
KEYINDEX_API int libSetLevel(int client, int level);
KEYINDEX_API int libFreeClient(int client);
KEYINDEX_API int libGetNextTableID(int client);
KEYINDEX_API int libInitTable(int client, int table);
KEYINDEX_API void libFreeTableID(int client, int tableId);
KEYINDEX_API void libReserveTableID(int client, int tableId);
KEYINDEX_API const char* libGetFilename(int client);
KEYINDEX_API int libGetDBVersion(void);

KEYINDEX_API const LwOrdinalTable* lw_ordinals(void);

#ifdef __cplusplus
}
#endif

#endif
