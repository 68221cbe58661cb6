// The package at the end of the program file and the extraction of its items.
#include "core/Package.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/SaverState.h"
#include "platform/sys/Files.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Registry.h"
#include "platform/sys/Signals.h"
#include "platform/sys/Text.h"
#include "platform/sys/Zip.h"

namespace morvel {
namespace {

// The program file, open from LocatePackage until the process ends when it
// carries a package, so that the items stay readable even if the file is replaced.
struct OpenPackage {
  std::ifstream file;
  int64_t size = 0;
};

OpenPackage& Package() {
  static OpenPackage package;
  return package;
}

// The program file as start-up names it. A program started through the search
// path has a bare argument 0; the running executable is then the file to read.
std::string ProgramFileToRead() {
  const std::string& path = State().ProgramPath();
  if (path.find('/') != std::string::npos) return path;
  std::string running = ProgramFile();
  return running.empty() ? path : running;
}

// A settings file name the package may carry: a bare file name.
bool IsBareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && ExtractFileName(name) == name &&
         name.find('\0') == std::string::npos;
}

// Copies [first, end) of the open program file to `path` in one pass.
void CopyProgramBytes(int64_t first, int64_t end, const std::string& path) {
  std::ifstream& in = Package().file;
  in.clear();
  in.seekg(first);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw PackageError("cannot write " + path);
  std::vector<char> buffer(64 * 1024);
  for (int64_t left = end - first; left > 0;) {
    auto chunk = static_cast<std::streamsize>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
    if (!in.read(buffer.data(), chunk)) throw PackageError("cannot read the program file " + State().ProgramPath());
    if (!out.write(buffer.data(), chunk)) throw PackageError("cannot write " + path);
    left -= chunk;
  }
  out.close();
  if (!out) throw PackageError("cannot write " + path);
}

}  // namespace

void PrepareFolders() {
  SaverState& state = State();
  state.ExtractionFolder = PrivateTempFolder() + "Morvel/";
  state.SystemFolder = IncludeTrailingSeparator(SystemFolder());
  ForceDirectories(state.ExtractionFolder + "tmp");
}

void CleanExtractionFolderAtProcessEnd() {
  const std::string& folder = State().ExtractionFolder;
  if (folder.empty()) return;
  EmptyFoldersAtProcessEnd({folder, folder + "tmp/"});
}

void LocatePackage() {
  SaverState& state = State();
  ClosePackage();
  const std::string path = ProgramFileToRead();
  std::ifstream file(path, std::ios::binary);
  if (!file) throw PackageError("cannot open the program file " + path);
  file.seekg(0, std::ios::end);
  const int64_t size = file.tellg();
  if (size < 0) throw PackageError("cannot read the program file " + path);
  const int64_t start = std::max<int64_t>(0, size - kPackageSearchSize);
  std::string tail(static_cast<size_t>(size - start), '\0');
  file.seekg(start);
  if (!file.read(tail.data(), static_cast<std::streamsize>(tail.size())))
    throw PackageError("cannot read the program file " + path);

  const size_t marker = tail.find(kPackageMarker);
  if (marker == std::string::npos) return;  // no package: the file closes here
  const size_t nameStart = marker + sizeof kPackageMarker - 1;
  const size_t separator = tail.find("**", nameStart);
  if (separator == std::string::npos) return;  // damaged: run without a package
  const std::string name = tail.substr(nameStart, separator - nameStart);
  if (!IsBareFileName(name)) return;  // a name that could point elsewhere: damaged

  state.PackagePresent = true;
  state.StandaloneShow = AsciiUpper(ExtractFileExt(state.ProgramPath())) == ".EXE";
  Package().file = std::move(file);
  Package().size = size;

  const std::string archive = state.ExtractionFolder + name + "~";
  if (!WriteWholeFile(archive, std::string_view(tail).substr(separator + 2)))
    throw PackageError("cannot write " + archive);
  UnpackArchive(archive, state.ExtractionFolder);
  state.SettingsFilePath = state.ExtractionFolder + name;
}

void ClosePackage() {
  OpenPackage& package = Package();
  if (package.file.is_open()) package.file.close();
  package.file.clear();
  package.size = 0;
}

void ExtractItem(const std::string& name, const std::string& destinationPath,
                 const std::string& destinationFolder) {
  SaverState& state = State();
  if (!Package().file.is_open()) return;
  const IniFile& ini = state.BuiltInSettings;
  const int64_t first = ini.ReadInteger("zippos", name + "_1", 0);
  const int64_t end = ini.ReadInteger("zippos", name + "_2", 0);
  if (first == 0 || end == 0) return;
  // Offsets that do not describe bytes of this file belong to a damaged package.
  if (first < 0 || end <= first || end > Package().size) return;

  const std::string packed = destinationPath + "~";
  CopyProgramBytes(first, end, packed);
  if (ini.ReadBool("notzip", name, false)) {
    if (!CopyFileReplace(packed, destinationPath)) throw PackageError("cannot write " + destinationPath);
    return;
  }
  const std::string folder = destinationFolder.empty() ? state.ExtractionFolder : destinationFolder;
  ForceDirectories(folder);
  UnpackArchive(packed, folder);
}

void UnpackArchive(const std::string& zipFile, const std::string& folder) { UnzipAll(zipFile, folder); }

void ExtractDecoderLibrary() {
  SaverState& state = State();
  const std::string installed = state.SystemFolder + "MPEGDLL.DLL";
  if (!state.PackagePresent || FileExists(installed)) return;
  const std::string extracted = state.ExtractionFolder + "MPEGDLL.DLL";
  ExtractItem("MPEGDLL.DLL", extracted, state.SystemFolder);
  // An archived item unpacks straight into the system folder. A plain one is
  // copied to the extraction folder, where the loader does not look: it is put
  // into the system folder from there.
  if (!FileExists(installed) && FileExists(extracted) && state.BuiltInSettings.ReadBool("notzip", "MPEGDLL.DLL", false)) {
    ForceDirectories(state.SystemFolder);
    if (!CopyFileReplace(extracted, installed)) throw PackageError("cannot write " + installed);
  }
}

std::string FindInstallFolder(const std::string& saverName) {
  std::string folder;
  Registry registry;
  for (const std::string& key : {"\\Software\\Quenfor\\" + saverName, std::string("\\Software\\Quenfor\\MorvelPro")}) {
    if (!registry.OpenKey(key, false)) continue;
    try {
      folder = registry.ReadString("") + "\\";
    } catch (const RegistryError&) {
      folder.clear();  // a default value that is not text names no folder
    }
    registry.CloseKey();
    break;
  }
  if (folder.size() < 3) {
    const std::string data = DataFolder();
    return DirectoryExists(data + "Zideviredod Oru") ? data + "Zideviredod Oru/" : data + "Screensaver/";
  }
  // The value is written as a Windows folder ends, with "\"; here it ends in one "/".
  folder = ToNativePath(folder);
  while (folder.size() > 1 && folder[folder.size() - 2] == '/') folder.pop_back();
  return folder;
}

void CleanExtractionFolder() {
  const std::string& folder = State().ExtractionFolder;
  if (folder.empty()) return;
  EmptyFolderFiles(folder.c_str());
  EmptyFolderFiles((folder + "tmp/").c_str());
}

}  // namespace morvel
