// The program's side of the system clipboard: document fragments go on it
// in the editor's private format (the fragment's markup) together with
// their plain text for other programs, and come back as markup from the
// best form offered. Between an open and a close the clipboard is held by
// this program: what is put on it is gathered and handed over whole when it
// closes, so other programs never see half a copy.
#pragma once

#include <cstdint>

class ByteBuffer;

// The kinds of data the copy and paste requests name.
inline constexpr int kClipboardOwnForm = 1;
inline constexpr int kClipboardText = 2;
inline constexpr int kClipboardUnicodeText = 12;

// A block must stay below these sizes (8-bit forms, Unicode text), and so
// must the markup read from it.
inline constexpr std::uint32_t kClipboardByteLimit = 590847;
inline constexpr std::uint32_t kClipboardWideLimit = 1180670;

// The private format's name on the system clipboard.
inline constexpr const char* kClipboardOwnFormat = "application/x-wyrtex";

// Opens the clipboard (closing it first when this program still holds it
// open); whether it is now open.
bool OpenAppClipboard();
// Closes it, handing over what was put on it; true when closed.
bool CloseAppClipboard();
// Closes it when the open flag says it is open; the flag itself stays, so
// that the next open closes once more first.
void CloseClipboardIfOpen();
// Empties the clipboard while it is open; false when it is not.
bool EmptyAppClipboard();

// Closes the clipboard at the end of a scope, however the scope ends.
class ClipboardGuard {
public:
    ClipboardGuard() = default;
    ~ClipboardGuard();
    ClipboardGuard(const ClipboardGuard&) = delete;
    ClipboardGuard& operator=(const ClipboardGuard&) = delete;
};

// Empties the clipboard and puts the bytes of source from start on it: the
// markup in the private format and, for other programs, either the same
// bytes as text (sourceAsText) or the markup's plain text. Only kind 1 puts
// anything. Opens the clipboard when needed and leaves it open.
void SetClipboardDocument(const ByteBuffer& source, std::uint32_t start, int kind, bool sourceAsText);

// Reads the clipboard back as markup.
class ClipboardReader {
public:
    // convertText: text read from the clipboard is taken as plain
    // characters and turned into markup; otherwise it is taken as markup.
    explicit ClipboardReader(bool convertText) : convertText_(convertText) {}
    // The requested kind or the next best: 1 the private format (else
    // Unicode text; a private block whose groups do not balance is read as
    // text), 12 Unicode text, 2 or anything else 8-bit text. kind
    // is set to what was read (0 nothing; alert 5176). False for nothing,
    // an empty block, or a block or markup too large (alert 5098 when
    // complain is set).
    bool GetClipboardDocument(ByteBuffer& out, int& kind, bool complain);

private:
    bool convertText_;
};

// Whether the form of kind 1, 2 or 12 is on the clipboard.
bool IsClipboardTypeAvailable(int kind);
// 0 nothing usable, 1 a picture, 2 8-bit text, 3 Unicode text, 4 the
// private format.
int BestClipboardType();
// Whether any form the mask selects is on the clipboard: 1 the private
// format, 2 and 4 text, 8 to 512 the picture forms.
bool IsClipboardFormatInMask(unsigned mask);
