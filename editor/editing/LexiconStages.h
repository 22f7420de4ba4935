// The set-up stages of a spelling language, in the order the lexicon
// library runs them. Opening a language answers the first stage that
// failed, or kOpened; the alert of a failed stage names the file that
// stage opens, when it opens one.
#pragma once

namespace lexiconstage {
enum Stage : int {
    kOpened = 0,
    kMemoryPool = 1,
    kPhoneticFile = 2,
    kWordCache = 3,
    kCoreLexicon = 4,
    kFirstLexicon = 5,
    kUserList = 6,
    kSearchPath = 7,
};
}  // namespace lexiconstage
