#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/level_notation.h"

namespace cratory::levelgen {

// Reads one level typed by hand or printed by `cratory-levels show`:
//   # wall  $ box  . target  * box on target  @ keeper  + keeper on target
//   blank or - floor  _ outside
// Up to 14 lines of up to 16 characters, lines of any length; a leading
// "BOX<n>" line and lines starting with ';' are skipped. The level lands in
// the top left corner of the board. On failure says why in *error.
std::optional<Grid> ParseLevelText(std::string_view text, std::string* error);

}  // namespace cratory::levelgen
