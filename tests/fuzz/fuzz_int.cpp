// Any text as a settings value: the parser must not crash, and a value it
// accepts in decimal form must print back the same number.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "environment/int_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = cratory::ParseInteger(text);
  if (value) {
    const auto again = cratory::ParseInteger(std::to_string(*value));
    if (again != value) std::abort();
  }
  return 0;
}
