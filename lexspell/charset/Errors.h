// The error codes that lexspell's opening functions store through their
// last argument.
#pragma once

namespace lexspell {

enum LexError : int {
    kErrNone = 0,  // success
    kErrMemory = 1,  // out of memory
    kErrOpen = 2,  // the file cannot be opened
    kErrRead = 3,  // a seek, read or write failed, or the file is shorter than its header says
    kErrSignature = 4,  // no signature, or the copyright block has no zero byte
    kErrKind = 5,  // wrong kind or unsupported version
    kErrLanguage = 6,  // language not 1 to 28, or not the phonetic module's
};

}  // namespace lexspell
