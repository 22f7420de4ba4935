/*
 * Builds the shared answers on first call, thread-safely, as a static.
 */
#include "TexFileAnswers.h"

namespace filtercore {

TexFileAnswers& KeptTexFileAnswers()
{
    static TexFileAnswers answers;
    return answers;
}

}  // namespace filtercore
