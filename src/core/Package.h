// The package a saver carries at the end of its own program file, and the
// extraction of its files into the private extraction folder.
//
//   offset 0                                            end of file
//   | program | item | item | ... | #morvel# | name | ** | tail ZIP |
//                                  \____ within the final 150000 bytes ____/
//
// The tail ZIP holds the built-in settings file under `name`. Each media item is
// either a ZIP archive with one member (the file under its own name) or, when the
// settings file's section "notzip" sets the item's name, the file's own bytes.
// Section "zippos" gives each item's position: key name + "_1" is the offset of its
// first byte, name + "_2" the offset just past its last byte.
//
// Package contents come from outside: an extracted file always lands inside the
// folder it is meant for, whatever names the package carries, and an item whose
// offsets do not describe bytes of the program file is not extracted.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace morvel {

inline constexpr char kPackageMarker[] = "#morvel#";
inline constexpr int64_t kPackageSearchSize = 150000;

// The program file or a file of the package cannot be read or written.
class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fixes the extraction folder (private temporary folder + "Morvel/") and the system
// folder in the saver state and creates the extraction folder's "tmp" folder; a
// failure to create it is ignored. Throws when the private temporary folder is not
// safe to use.
void PrepareFolders();

// Has the extraction folder and its "tmp" folder emptied when the process ends,
// also when it is ended by SIGTERM, SIGINT or SIGHUP.
void CleanExtractionFolderAtProcessEnd();

// Finds the package in the program file (argument 0 of the saver state) and
// unpacks the built-in settings file; sets package present, standalone show and,
// with a package, the settings file path. The program file stays open while a
// package is in use. A marker without the "**" after the settings file name, or a
// settings file name with a folder part, is a damaged package: the saver then runs
// as one without a package. Throws PackageError or ZipError when the program file
// or the tail archive cannot be read.
void LocatePackage();

// Closes the program file and forgets the package (for tests).
void ClosePackage();

// Copies the media item `name` to destinationPath: the item's bytes are first
// written to destinationPath + "~", then copied over destinationPath (a plain item)
// or unpacked into destinationFolder (the extraction folder when empty). Nothing is
// written when no package is open or the item's offsets are missing, not inside the
// program file, or do not enclose at least one byte. Throws on a read or write
// failure or a damaged item archive.
void ExtractItem(const std::string& name, const std::string& destinationPath,
                 const std::string& destinationFolder);

// Unpacks every member of a ZIP file into a folder, each under its bare name.
void UnpackArchive(const std::string& zipFile, const std::string& folder);

// With a package, puts the decoder library "MPEGDLL.DLL" into the system folder,
// where the MPEG player finds it, unless the folder already holds it. A plain item
// also leaves its copy in the extraction folder.
void ExtractDecoderLibrary();

// The install folder of a saver without a package: the default value of the
// user-settings key "\Software\Quenfor\" + saver name, else of
// "\Software\Quenfor\MorvelPro", with a trailing separator. When neither gives a
// value of at least two characters: the data folder's "Zideviredod Oru/" if that
// folder exists, else its "Screensaver/".
std::string FindInstallFolder(const std::string& saverName);

// Deletes every file directly inside the extraction folder and its "tmp" folder;
// folders stay and failures are ignored.
void CleanExtractionFolder();

}  // namespace morvel
