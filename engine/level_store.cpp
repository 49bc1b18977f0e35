/*
 * Serves the level records compiled into the program: BuiltinLevels hands out one function-local
 * EmbeddedStore, whose Find scans the generated table for a matching type and name.
 */
#include "engine/level_store.h"

#include <algorithm>
#include <cctype>

#include "engine/texts.h"
#include "levels_data.h"

namespace cratory {

// Lengths must match, and each byte is lowered through unsigned char, so "BBK" matches "bbk".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<RecordBytes> LevelStore::Level(std::int32_t levelNo) const {
  return Find(kLevelType, BoxName(levelNo));
}

namespace {

class EmbeddedStore final : public LevelStore {
 public:
  std::optional<RecordBytes> Find(std::string_view type, std::string_view name) const override {
    for (std::size_t i = 0; i < generated::kLevelRecordCount; ++i) {
      const generated::EmbeddedRecord& r = generated::kLevelRecords[i];
      if (EqualsIgnoringCase(type, r.type) && EqualsIgnoringCase(name, r.name)) {
        // The span points into the generated static arrays, and the first match wins.
        return RecordBytes(r.bytes, r.size);
      }
    }
    return std::nullopt;
  }
};

}  // namespace

const LevelStore& BuiltinLevels() {
  static const EmbeddedStore store;
  return store;
}

}  // namespace cratory
