#include "environment/version.h"

namespace cratory {

std::string StampVersion(std::string_view text, std::string_view version) noexcept {
  try {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
      // '$' never occurs inside a multi-byte UTF-8 character, so a match can
      // only start on a character of its own.
      if (i + 3 <= text.size() && text[i] == '$' && (text[i + 1] == 'V' || text[i + 1] == 'v') &&
          text[i + 2] == '$') {
        result.append(version);
        i += 3;
      } else {
        result += text[i++];
      }
    }
    return result;
  } catch (...) {
    try {
      return std::string(text);
    } catch (...) {
      return {};
    }
  }
}

}  // namespace cratory
