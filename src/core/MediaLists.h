// The media lists of the settings file and the resolution of a list entry to the
// file (or folder, or address) it names.
//
// A list section holds one line per entry, "entry=1"; 0 switches an entry off. An
// entry is a path ("=" written as "**"), a bare sample-file name, or a path after a
// kind prefix: "(URL) ", "(Favorites) ", "(File) ", "(Resource) ", "(External) ".
// Entries stay in the lists as written and are resolved only when used; with a
// package, resolving a file entry copies it out of the package the first time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvel {

// Fills `list` with the switched-on entries of `section` in file order. "(Resource) "
// and "(External) " entries are extracted from the package instead of listed.
void LoadList(const std::string& section, std::vector<std::string>& list);

// Extracts the item a "(Resource) " or "(External) " entry names into the extraction
// folder, under the entry's bare file name with "**" turned into "=". Nothing
// happens without a package, or when the entry names no file ("..", a folder).
void ExtractListResource(const std::string& entry);

// Puts the picture, flash, video and web lists into random order where their
// sequence setting is 2. The music list is never shuffled here.
void ShuffleLists();

// Puts one list into random order after reseeding the random generator.
void ShuffleList(std::vector<std::string>& list);

// When `entry` starts with `prefix`, the rest of it, and `entry` itself becomes the
// rest if `replace` is set; otherwise `entry` unchanged.
std::string StripPrefix(std::string& entry, std::string_view prefix, bool replace);

// Turns a list entry into the path to use and tells whether the thing exists. With
// a package, a file entry is looked up in the extraction folder and extracted there
// on first use; without, a bare name is looked for beside the program and in the
// install folder. `entry` is changed to the path found (see the steps inside).
bool ResolveEntry(std::string& entry);

// The package case of ResolveEntry: `entry` becomes extraction folder + its file
// name, extracted from the item `key` unless that file is already there.
bool ExtractEntryFile(std::string& entry, const std::string& key);

}  // namespace morvel
