// Parsing of effect lists.
#include "core/EffectSet.h"

#include <optional>

#include "core/IniFile.h"

namespace morvel {

// Each pass parses the text between start and the next comma. "3,,151,152,7" sets bits 3 and 151:
// the set has 152 bits, and 7 lacks its comma.
EffectSet ParseEffectList(std::string_view list) {
  EffectSet set;
  size_t start = 0;
  for (size_t comma = list.find(','); comma != std::string_view::npos; comma = list.find(',', start)) {
    std::optional<int32_t> number = ParseIniInteger(list.substr(start, comma - start));
    if (number && *number >= 0 && static_cast<size_t>(*number) < set.size()) set.set(static_cast<size_t>(*number));
    start = comma + 1;
  }
  return set;
}

}  // namespace morvel
