// native-markup-names: prints the control words of the editor's internal
// markup, one a line, for the checks that look for them in exported files.
#include <cstdio>
#include "AuthorTex.h"

int main()
{
    for (const std::string_view name : filtercore::InternalMarkupCommands())
        std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
