#pragma once

#include <string>
#include <string_view>

#include "base/version_text.h"  // kVersionText, generated

namespace cratory {

// Puts version in place of every "$V$" (the letter in either case). Never fails.
std::string StampVersion(std::string_view text, std::string_view version) noexcept;

}  // namespace cratory
