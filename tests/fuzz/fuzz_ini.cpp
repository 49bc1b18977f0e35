// Any bytes as a settings file: reading must not crash, and a write must keep
// every value that the file held under other keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "environment/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto before = cratory::FindIniValue(content, "score", "lastscore");
  cratory::FindIniValue(content, "box", "box1");
  const std::string after = cratory::SetIniValue(content, "box", "box7", "33");
  if (cratory::FindIniValue(after, "box", "box7") != std::optional<std::string>("33")) std::abort();
  if (cratory::FindIniValue(after, "score", "lastscore") != before) std::abort();
  return 0;
}
