// Resource id tables: fixed vocabularies of names with numeric ids and a
// one-byte value each, stored as tables of bytes under resource type 256,
// answered in both directions through two open-addressing hash arrays
// stored in the table (slot id mod I, and NameHash mod N; collisions move
// on by 79 slots). All 16-bit numbers of a table are big-endian.
//
// Also the RCDATA string tables: zero-terminated texts each followed by a
// little-endian 16-bit id, ended by an empty text.
#pragma once

#include <cstdint>
#include <memory>

#include "ByteBuffer.h"
#include "TextString.h"
#include "platform/res/Resources.h"

class TextFile;

// Where a table's bytes come from: a locked resource (mode 0) or a file
// read by offset (mode 1).
class ResIdSource {
public:
    static constexpr int kModeResource = 0;
    static constexpr int kModeFile = 1;

    // Mode 0: the resource of that numeric name and numeric type.
    ResIdSource(unsigned nameId, lwp::ModuleHandle module, unsigned typeId);
    // Mode 1: an open reader, owned from now on (null: reads fail).
    explicit ResIdSource(std::unique_ptr<TextFile> reader);
    ~ResIdSource();
    ResIdSource(const ResIdSource&) = delete;
    ResIdSource& operator=(const ResIdSource&) = delete;

    int GetMode() const { return mode_; }
    // Copies count bytes from offset into buffer. Mode 0 with stopAtZero:
    // copying ends after the first zero byte that is not the first byte.
    // Mode 1 reads up to count bytes (stopAtZero does not apply). Bytes not
    // read are zero. False when there is no resource or reader, or the
    // positioning fails; in mode 0 also when the offset lies beyond the
    // resource, or a read without stopAtZero would pass its end.
    bool Read(uint32_t offset, uint32_t count, bool stopAtZero, void* buffer);

private:
    int mode_;
    const unsigned char* data_ = nullptr;  // mode 0: the locked resource
    uint32_t size_ = 0;
    std::unique_ptr<TextFile> reader_;  // mode 1
};

// The name hash of the name array: a 16-bit value mod modulus (0 for an
// empty name or a modulus of 0).
unsigned NameHash(const char* bytes, int length, unsigned modulus);

class ResIdTable {
public:
    // Reads the header and both arrays; on failure the table stays without
    // arrays and finds nothing.
    explicit ResIdTable(ResIdSource& source);
    ~ResIdTable();
    ResIdTable(const ResIdTable&) = delete;
    ResIdTable& operator=(const ResIdTable&) = delete;

    bool IsLoaded() const { return idSlots_ > 0 && nameSlots_ > 0; }
    unsigned GetIdSlots() const { return idSlots_; }
    unsigned GetNameSlots() const { return nameSlots_; }

    // The text (at most 127 characters) and value of id; the target is
    // emptied first and stays empty when the id is absent.
    bool GetText(unsigned id, TextString& target, int* value = nullptr);
    // The same into buffer (size bytes); returns the characters written,
    // 0 and an empty buffer when absent.
    int GetTextInto(unsigned id, char* buffer, int size, int* value = nullptr);
    // The value of id's record; 0 when absent.
    int GetValue(unsigned id);
    // The id whose text equals the name exactly; 0 when absent.
    unsigned FindName(const char* name, int length, int* value = nullptr);
    unsigned FindName(const TextString& name, int* value = nullptr);

private:
    static constexpr int kRecordSize = 128;
    // The record offset of id; false when absent.
    bool FindRecord(unsigned id, uint32_t& offset);
    // Reads the record at offset: value and text (without its zero).
    bool ReadRecord(uint32_t offset, int& value, char* text, int& length);

    int valueWidth_ = 1;
    unsigned probeStep_ = 79;
    unsigned idSlots_ = 0;
    unsigned nameSlots_ = 0;
    uint32_t idArrayOffset_ = 6;
    uint32_t nameArrayOffset_ = 6;
    ByteBuffer idArray_;
    ByteBuffer nameArray_;
    ResIdSource* source_;
};

// The text of the first entry with that id in RCDATA string table tableId
// of the application's resource module; target unchanged when none.
bool LoadRcDataText(unsigned tableId, unsigned id, TextString& target);
// The id of the first entry whose text equals text exactly; 0 when none.
unsigned FindRcDataId(unsigned tableId, const char* text);
