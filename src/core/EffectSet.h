// The effect set: the style numbers a picture may be shown with, as a settings
// file lists them. The highest style number is written here, once: the settings
// record needs it and lies a layer below the effect catalogue, which checks
// its rows against it when it is compiled.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

namespace morvel {

// Styles are numbered 1..kLastStyle; 0 is the custom draw.
inline constexpr int32_t kLastStyle = 150;

// A set of the numbers 0..kLastStyle + 1: the settings format keeps one number
// past the last style. Only 1..kLastStyle are drawn as styles.
using EffectSet = std::bitset<kLastStyle + 2>;

// Parses an effect list: decimal numbers, each followed by a comma. A piece
// that is not an integer, or a number the set cannot hold, is skipped; text
// after the last comma is ignored.
EffectSet ParseEffectList(std::string_view list);

}  // namespace morvel
