// Background music: the choices the players read while the saver runs.
#pragma once

namespace morvel {

// Whether MP3 songs go to the system's media player instead of the decoder
// library. One flag for the whole program, kept in the saver state; the
// settings reader and the slideshow driver both copy MediaPlayerMp3 into it.
bool UseMediaPlayerForMp3();
void SetUseMediaPlayerForMp3(bool value);

// Starts the background music of the running saver, and stops it (with release,
// the players are freed as well). The full-screen window calls them when it is
// shown and when it closes.
void StartMusic();
void StopMusic(bool release);

}  // namespace morvel
