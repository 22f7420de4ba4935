// KeyedTableStore: one database of the record database, organised as named
// tables.
//
// The store is a working file plus the records that the PagedStore holds
// for it. Its fixed tables:
//   1  the catalog: one record per named table; key = the name, value = a
//      number from the id counter, data = the table index (32-bit LE), a
//      field count F (16-bit LE) and F field descriptors of 8 bytes
//      {16-bit type, 16-bit kind, 32-bit number}, all little-endian;
//   2  the system records, keyed by SystemRecordKey; kind 11 field 0 is the
//      version record {246, 0, 0, 3}, kind 3 field 0 the table directory;
//   3  reserved with table 2 when the store is opened with reserve.
// The named tables take the free indexes above them, at most 246 names.
//
// Closing deletes the working file: keeping the data from one run of the
// program to the next is the owner's business (it copies the file).
#pragma once

#include <cstdint>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "TextString.h"

class PagedStore;

// One field descriptor of a table, as the catalog keeps it.
struct TableField {
    std::int16_t type = 0;
    std::int16_t kind = 0;
    std::int32_t number = 0;
};

// The key of a system record: the decimal text of kind * 4096 + field; a
// field outside 0-4095 adds nothing.
TextString SystemRecordKey(int kind, int field);

class KeyedTableStore {
public:
    static constexpr int kCatalogTable = 1;
    static constexpr int kSystemTable = 2;
    static constexpr int kReservedTable = 3;
    static constexpr std::uint32_t kMaxRecordSize = 0x3FFFF;
    static constexpr int kVersionKind = 11;
    static constexpr int kDirectoryKind = 3;

    // The store keeps its records in pages (the program's one PagedStore).
    explicit KeyedTableStore(PagedStore& pages);
    ~KeyedTableStore();
    KeyedTableStore(const KeyedTableStore&) = delete;
    KeyedTableStore& operator=(const KeyedTableStore&) = delete;

    // mode 2 opens the file, creating it when missing (with reserve the new
    // store gets its version record); mode 1 opens an existing file. A store
    // that is open already is not opened again (false). A database that
    // cannot be opened or names another format version gives alert 5197
    // with the path, and the store stays closed.
    bool Open(const TextString& path, int argument, int mode, bool reserve);
    // Closes the database (deleting the working file); the store is empty.
    void Close();
    // Copies the working file as it is on disk to path and reopens the store
    // there. Records not yet written to the file are not copied: commit with
    // level 2 first. When the copy fails twice the store stays open as it
    // was and the result is false.
    bool SaveAs(const TextString& path, int argument, int mode, bool reserve);

    // The path as it was given.
    TextString PathText() const { return pathText_; }
    bool IsOpen() const { return open_ != 0; }
    bool IsReadOnly() const { return readOnly_ != 0; }
    bool IsModified() const { return modified_ != 0; }
    void SetModified(bool modified) { modified_ = modified ? 1 : 0; }
    int Database() const { return database_; }
    int Mode() const { return mode_; }
    bool WasCreated() const { return created_ != 0; }

    // PagedStore::Execute on the store's database; false when closed.
    bool Execute(int op, int table, char* key, std::uint32_t* value, void* data, std::uint32_t* length);

    // Named tables.
    int TableId(const char* name);
    int CreateTable(const char* name);
    // Frees the table (by name, or index when the name is empty) and removes
    // its catalog record. The records stay until the index is used again.
    bool DropTable(const char* name, int index);
    bool ClearTable(int index);
    bool HasRoomFor(int n);
    int RecordCount(int index);
    // Walks the catalog: cursor is a 1-based position (start with 0). True
    // while a table was delivered.
    bool NextTable(int& cursor, int& index, TextString& name);

    // Field descriptors of a named table.
    int FieldCount(const char* name);
    bool GetField(const char* name, int index, TableField& out);
    bool SetField(const char* name, int index, const TableField& field);

    // System records (kind 2-13, field 0-4095). Writing is refused on a
    // read-only store; a record above 0x3FFFF bytes gives alert 5199.
    bool WriteSystemRecord(const ByteBuffer& buffer, int kind, int field);
    bool ReadSystemRecord(ByteBuffer& buffer, int kind, int field);

    // Saves the table directory as a system record; with level above 1 the
    // database is also written to the working file. False on a read-only or
    // closed store and when any of the writes fails.
    bool Commit(int unused, int level);
    bool Verify();

private:
    bool CreateFile(bool reserve);
    bool OpenDatabaseAndCheck();
    void ComputeReadOnly();
    bool ReadCatalog(const char* name, ByteBuffer& data, std::uint32_t* number);
    void Fail();

    PagedStore& pages_;
    std::uint8_t readOnly_ = 0;
    std::uint8_t modified_ = 0;
    std::uint8_t open_ = 0;
    int database_ = 0;
    FileSpec path_;
    TextString pathText_;
    int argument_ = 0;
    int mode_ = 0;
    std::uint8_t created_ = 0;
};
