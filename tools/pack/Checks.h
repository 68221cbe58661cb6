// What the packer checks before it writes a saver: that pictures and songs are
// what their content says and what the run-time will take them for, and that a
// settings file names only sections and keys the run-time reads, with values it
// can parse. Every finding is one line of text for the user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvel {
class IniFile;
}

namespace morvel::pack {

// The kind of a file by its first bytes.
enum class ContentKind { Unknown, Jpeg, Png, Gif, Bmp, Tiff, WebP, Tga, Mp3, Ogg, Wav, Flac, Midi, Aiff, Module };

// A TGA has no signature: it is recognised only under a ".tga" name, as the
// run-time's picture loader does. A file that cannot be read is Unknown.
ContentKind SniffContent(const std::string& path);

const char* ContentKindName(ContentKind kind);
bool IsPictureKind(ContentKind kind);
bool IsSongKind(ContentKind kind);

// The picture kind the run-time decodes a file of this name as (it chooses the
// decoder by the extension); Unknown for an extension it shows nothing for.
ContentKind PictureKindOfName(const std::string& name);

// The finding for a file given as a picture, or as a song; empty when the
// run-time will show or play it. mp3ThroughMediaPlayer: the settings'
// MediaPlayerMp3, which sends ".mp3" names to the general song player.
std::string CheckPicture(const std::string& path);
std::string CheckSong(const std::string& path, bool mp3ThroughMediaPlayer);

// Findings on a settings file: unknown sections and keys (with the closest known
// name), keys given twice, and values that do not parse for their key's type or
// lie outside the values the key allows. `label` names the file in each line.
std::vector<std::string> CheckSettings(const IniFile& ini, const std::string& label);

// Edit distance (insertions, deletions, substitutions), without regard to ASCII case.
size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace morvel::pack
