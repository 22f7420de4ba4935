// The package lines of a document head as both LaTeX writers put them: the
// package that loads mathtime moved to the end, and graphicx wrapped in a
// switch that chooses the graphics driver when the file is typeset.
#pragma once

#include <string>
#include <string_view>

// The lines with the mathtime package last (unless packages are not
// managed) and, with driverSwitch, the graphicx line replaced by
// GraphicxSwitch.
std::string AdjustPackageLines(std::string_view lines, bool suppressManagement, bool driverSwitch);
// graphicx loaded with its options when \zksdvipdf is undefined, else with
// the dvipdfm driver in place of any driver option.
std::string GraphicxSwitch(std::string_view options, std::string_view date);
