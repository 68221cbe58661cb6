// The procedures of styles 128..150, reached through the effect table.
#pragma once

#include "transition/Effects.h"

namespace morvel {

// Draws the frame of procedure style Style (128..150) for progress 1..99. The
// definitions and their instantiations live in EffectProcs.cpp.
template <int Style>
void ProcedureStyle(Bitmap& display, const Bitmap& picture, const Rect& r, int32_t step,
                    int32_t progress);

}  // namespace morvel
