// A stable sort by an integer key that is linear where the keys lie close
// together, as the rows of a frame do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace morvel {

// Sorts v by key(element), an integer, keeping the order of equal keys. When
// the keys span at most about four times as many values as there are
// elements, a counting sort does it in linear time; otherwise a merge sort.
template <class T, class KeyFn>
void StableSortByKey(std::vector<T>& v, KeyFn key) {
  auto less = [&](const T& a, const T& b) { return key(a) < key(b); };
  if (v.size() < 2 || std::is_sorted(v.begin(), v.end(), less)) return;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end(), less);
  const int64_t base = key(*lo);
  const size_t range = static_cast<size_t>(static_cast<int64_t>(key(*hi)) - base) + 1;
  if (range > 4 * v.size() + 4096) {
    std::stable_sort(v.begin(), v.end(), less);
    return;
  }
  std::vector<uint32_t> start(range + 1, 0);
  for (const T& e : v) ++start[static_cast<size_t>(key(e) - base) + 1];
  for (size_t k = 1; k <= range; ++k) start[k] += start[k - 1];
  std::vector<T> sorted(v.size());
  for (const T& e : v) sorted[start[static_cast<size_t>(key(e) - base)]++] = e;
  v.swap(sorted);
}

}  // namespace morvel
