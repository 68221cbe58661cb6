// The pixman region inside a Region, for the platform's own drawing code. Only
// files of the platform layer include this header (pixman is private to it).
#pragma once

#include <pixman.h>

#include "platform/gfx/Region.h"

namespace morvel {

struct RegionAccess {
  static pixman_region32_t* Get(Region& r) { return reinterpret_cast<pixman_region32_t*>(r.storage_); }
  static const pixman_region32_t* Get(const Region& r) {
    return reinterpret_cast<const pixman_region32_t*>(r.storage_);
  }
};

}  // namespace morvel
