// A stand-in run-time for the package round trip: packed as a saver, it finds its
// own package the way start-up does, resolves every picture and song, prints what
// it found, and then waits for "exit" on standard input (or for a signal).
#include <cstdio>
#include <iostream>
#include <string>

#include "core/MediaLists.h"
#include "core/Package.h"
#include "core/SaverState.h"

int main(int argc, char** argv) {
  using namespace morvel;
  SaverState& state = State();
  state.Arguments.assign(argv, argv + argc);
  PrepareFolders();
  CleanExtractionFolderAtProcessEnd();
  LocatePackage();
  if (!state.PackagePresent) {
    std::puts("no package");
    return 3;
  }
  state.BuiltInSettings.LoadFromFile(state.SettingsFilePath);
  LoadList("Pictures", state.Setting.PictureList);
  LoadList("Music", state.Setting.MusicList);
  for (const auto* list : {&state.Setting.PictureList, &state.Setting.MusicList}) {
    for (const std::string& entry : *list) {
      std::string path = entry;
      const bool found = ResolveEntry(path);
      std::printf("%d\t%s\t%s\n", found ? 1 : 0, entry.c_str(), path.c_str());
    }
  }
  std::printf("ready\t%s\n", state.ExtractionFolder.c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line))
    if (line == "exit") break;
  return 0;
}
