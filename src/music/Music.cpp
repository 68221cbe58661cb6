// The program-wide music flags live in the saver state, so that start-up, the
// driver and the players see one value.
#include "music/Music.h"

#include "core/SaverState.h"

namespace morvel {

bool UseMediaPlayerForMp3() { return State().UseMediaPlayerForMp3; }

void SetUseMediaPlayerForMp3(bool value) { State().UseMediaPlayerForMp3 = value; }

}  // namespace morvel
