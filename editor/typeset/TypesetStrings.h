// The user-interface texts of typesetting, by string id: from the
// application's resource module, with the built-in English text when the
// module has none (a program or test without the resource bundle).
#pragma once

#include <string>

namespace lw::typeset {

std::string UiText(unsigned id);

}  // namespace lw::typeset
