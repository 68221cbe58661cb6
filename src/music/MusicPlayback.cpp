// Starting and stopping the background music. The playlist walk and the players
// are not part of the program yet, so the saver runs silent: starting does
// nothing, and stopping has nothing to stop or release.
#include "music/Music.h"

namespace morvel {

void StartMusic() {}

void StopMusic(bool release) { (void)release; }

}  // namespace morvel
