// FilterInfo: everything about a document that is not paragraph content,
// in 89 numbered slots. A slot is either a counted text (value = its byte
// count) or a plain number (text null). The reader fills one and hands it
// to the host; the host fills one when it saves. The record owns its texts.
#pragma once

class FilterInfo {
public:
    static constexpr int kSlotCount = 89;

    struct Slot {
        char* text;  // heap text owned by the record, or null
        int value;  // text bytes, or the slot's number
    };

    // Slots with a number rather than a text, and their fresh values.
    static constexpr int kViewSettings = 30;  // -1 when absent
    static constexpr int kGraphicsSave = 75;  // 32
    static constexpr int kSaveForMode = 81;  // 1
    static constexpr int kNoteViewSettings = 82;  // -1 when absent
    static constexpr int kClassLine = 3;
    static constexpr int kPackageLines = 4;  // the \usepackage lines
    static constexpr int kFileFlags = 16;
    static constexpr int kBibliographyScheme = 8;
    static constexpr int kCrossReferenceLevel = 24;
    static constexpr int kFrontMatterLetters = 17;

    // File flags (slot 16).
    static constexpr int kFileNotWritable = 0x10;
    static constexpr int kFileChild = 0x20;
    static constexpr int kFileSubDocument = 0x200;
    static constexpr int kFileLatex2e = 0x400;
    static constexpr int kFileFastLoad = 0x800;
    static constexpr int kFileFastSave = 0x1000;
    static constexpr int kFileDisableOutput = 0x8000;
    static constexpr int kFileDisableCompute = 0x10000;
    static constexpr int kFileSuppressPackageManagement = 0x20000;
    static constexpr int kFileSuppressIncGfxExt = 0x40000;

    FilterInfo();
    ~FilterInfo();
    FilterInfo(const FilterInfo&) = delete;
    FilterInfo& operator=(const FilterInfo&) = delete;

    // 0 / null for an index outside 0..88.
    int Value(int index) const;
    const char* Text(int index) const;

    // Frees the old text and sets value = length; with a source, stores a
    // copy of its length bytes followed by a zero byte, else the text
    // becomes null (a plain value). False for an index outside 0..88, or a
    // negative length with a source.
    bool SetText(int index, const char* source, int length);
    // Frees the old text and adopts a malloc'ed text and its value without
    // copying. False (the text not adopted) for an index outside 0..88.
    bool TakeText(int index, char* text, int value);
    // Makes this record a copy of other: fresh initial state, then every
    // slot's value and, where other has a text, exactly value bytes of it.
    // False, with this record in the initial state, when memory ran out.
    bool CopyFrom(const FilterInfo& other);

private:
    void Reset();
    void FreeTexts();

    Slot* slots_;
};
