// The settings record: reading it from the built-in settings file and the
// user's registry values, and writing it back.
#include "core/Settings.h"

#include "core/IniFile.h"

namespace morvel {

const char* const kDefaultUseEffects =
    "59,58,70,69,82,83,81,80,84,85,6,5,23,22,7,8,14,15,31,32,113,112,111,110,114,115,116,65,66,76,77,100,102,101,"
    "103,106,107,104,105,67,68,78,79,108,109,86,88,87,89,93,91,92,90,96,97,94,95,98,99,16,17,33,34,123,124,125,126,"
    "60,61,71,72,63,62,73,74,75,64,11,12,28,29,53,54,55,57,24,25,45,44,46,43,117,118,127,129,128,133,132,131,130,"
    "135,134,142,143,144,";

EffectSet ParseEffectList(std::string_view list) {
  EffectSet set;
  size_t start = 0;
  for (size_t comma = list.find(','); comma != std::string_view::npos; comma = list.find(',', start)) {
    std::optional<int32_t> number = ParseIniInteger(list.substr(start, comma - start));
    if (number && *number >= 0 && *number <= 151) set.set(static_cast<size_t>(*number));
    start = comma + 1;
  }
  return set;
}

}  // namespace morvel
