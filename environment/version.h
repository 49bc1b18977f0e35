#pragma once

#include <string>
#include <string_view>

namespace cratory {

inline constexpr std::string_view kVersionText = "3.0.7";

// Puts version in place of every "$V$" (the letter in either case). Never fails.
std::string StampVersion(std::string_view text, std::string_view version) noexcept;

}  // namespace cratory
