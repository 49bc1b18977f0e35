#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cratory {

// Reads a settings value as an integer. After any leading blanks, the rest
// of the text must be one: an optional sign, then decimal digits within the signed 32-bit range, or
// one of the marks "$", "x", "0x" (either case) and hexadecimal digits whose value fits in 32 bits,
// taken as a bit pattern.
std::optional<std::int32_t> ParseInteger(std::string_view text);

}  // namespace cratory
