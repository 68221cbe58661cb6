// Installing and removing a saver: the files are prepared in a folder of their
// own beside the destination and put in place by renames, the hosts' lists are
// replaced whole, and a failure part-way undoes what was already put in place.
#include "install/Installer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "core/IniFile.h"
#include "core/Package.h"
#include "install/ProgramsList.h"
#include "install/Templates.h"
#include "pack/Packer.h"
#include "platform/sys/Files.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Text.h"
#include "platform/sys/Zip.h"

namespace fs = std::filesystem;

namespace morvel::install {
namespace {

// Places used by an install for all users. MakeLayout appends the id or the program name straight
// to the folders, which is why each of those ends in a slash. They hold no destdir: the steps that
// touch the disk pass the finished paths through layout.Written.
constexpr char kSystemSavers[] = "/usr/local/lib/morvel/savers/";
constexpr char kSystemApplications[] = "/usr/share/applications/screensavers/";
constexpr char kSystemHostList[] = "/etc/X11/app-defaults/XScreenSaver";
constexpr char kSystemXmlFolder[] = "/usr/share/xscreensaver/config/";
// Where distributions keep XScreenSaver's display modes; the first that exists.
constexpr const char* kHackFolders[] = {"/usr/libexec/xscreensaver/", "/usr/lib/xscreensaver/",
                                        "/usr/lib64/xscreensaver/"};

// The picture kinds the run-time reads, by extension.
constexpr const char* kPictureExtensions[] = {".JPG", ".JPEG", ".JPE", ".JFIF", ".JIF", ".BMP", ".DIB",
                                              ".PNG", ".GIF",  ".WEBP", ".TIF", ".TIFF", ".TGA"};

// An unset variable and an empty one look the same to the caller, which suits MakeLayout: it
// rejects both for HOME.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The search goes on after the inserted text, so a replacement that contains `from` is not
// expanded again: doubling the backslash in a\b gives a\\b and stops. `from` must not be empty,
// since an empty one matches everywhere and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

// Both quoting functions call this first. The bytes are taken as unsigned so that UTF-8 letters,
// all 0x80 or above, pass; as signed values they would be negative and count as below 0x20.
void RefuseOddCharacters(const std::string& path) {
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == '\\')
      throw InstallError("the path " + path + " holds a control character or a backslash, which the screen "
                         "saver's settings cannot hold");
}

// A control character would break a line of the files the hosts read.
std::string OneLine(const std::string& text) {
  // Each control character becomes one space and the ends are then trimmed, so "\tSea\nView "
  // gives "Sea View". Runs of spaces inside stay. Text with nothing else in it comes back empty,
  // which DescribeSaver takes as a sign to use its fallback name.
  std::string out;
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// One pass over the input, so the "&" of an entity just written is not escaped a second time. Both
// kinds of quote are covered, which lets the result stand in an attribute as well as in text.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// A value of type string in a .desktop file: the backslash is the escape character.
std::string DesktopString(const std::string& text) { return Replace(OneLine(text), "\\", "\\\\"); }

// The generator is seeded once and kept for the process. `sizeof kLetters - 1` leaves out the
// terminating zero, so the index runs from 0 to 35. A suffix may still meet a name in use; the
// callers try again when it does.
std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix += kLetters[generator() % (sizeof kLetters - 1)];
  return suffix;
}

// A new folder beside `path`, named after it; made with a name no one holds.
fs::path NewFolderBeside(const fs::path& path, const std::string& what) {
  // Sharing the parent folder keeps the new folder on the destination's file system, which the
  // later rename needs.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = path.parent_path() / ("." + path.filename().string() + "." + what + "-" + RandomSuffix());
    std::error_code error;
    if (fs::create_directory(folder, error)) return folder;
    // A taken name shows up in two ways: an existing folder gives false without an error, anything
    // else under that name gives file_exists. Both lead to another try. Other errors, such as no
    // write permission, would not go away with a new suffix and end the search.
    if (error && error != std::errc::file_exists)
      throw InstallError("cannot create a folder in " + path.parent_path().string() + ": " + error.message());
  }
  throw InstallError("cannot create a folder in " + path.parent_path().string());
}

// A folder beside `path` for moving it aside under a name no one holds.
fs::path AsideName(const fs::path& path) {
  // Nothing is created here; the caller's rename takes the name. The link itself is looked at, not
  // its target, so a dangling link also counts as a name in use.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path aside = path.parent_path() / ("." + path.filename().string() + ".old-" + RandomSuffix());
    std::error_code error;
    if (!fs::exists(fs::symlink_status(aside, error))) return aside;
  }
  throw InstallError("cannot find a free name beside " + path.string());
}

// Errors are dropped because this serves clean-up, such as FolderGuard's destructor and the undo
// steps, where a leftover folder must not hide the failure being reported.
void RemoveAll(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
}

// Removes a folder it was given unless released: the staging folder of an
// install that did not finish.
class FolderGuard {
 public:
  explicit FolderGuard(fs::path path) : path_(std::move(path)) {}
  ~FolderGuard() {
    // An empty path means that the guard was released and owns nothing.
    if (!path_.empty()) RemoveAll(path_);
  }
  // Two guards holding one path would both remove it, perhaps after the folder was released
  // through the other.
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;
  // InstallSteps calls this once the staging folder has been renamed into place; from then on the
  // undo steps answer for it.
  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

// The mode is set outright after the copy, so the installed file depends neither on the source's
// mode nor on the umask. An existing target is overwritten.
void CopyInto(const fs::path& from, const fs::path& to, fs::perms perms) {
  std::error_code error;
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error))
    throw InstallError("cannot copy " + from.string() + " to " + to.string() + ": " + error.message());
  fs::permissions(to, perms, error);
  if (error) throw InstallError("cannot set the permissions of " + to.string() + ": " + error.message());
}

void WriteNew(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Checked after the close, because buffered text may reach the disk only then and a full disk
  // would show up no earlier.
  if (!out) throw InstallError("cannot write " + path.string());
  std::error_code error;
  fs::permissions(path, fs::perms(0644), error);
}

std::string ReadText(const std::string& path) {
  // For files that must be readable. Where a missing file is an ordinary answer, as in IsOurXml,
  // ReadWholeFile is called directly.
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) throw InstallError("cannot read " + path);
  return *text;
}

bool IsPicture(const fs::path& file) {
  // The extension comes with its dot, as in the table, and in capitals, so "a.jpg" matches ".JPG".
  // A file named just ".png" has no extension by the library's rules and is no picture.
  const std::string ext = AsciiUpper(file.extension().string());
  return std::find(std::begin(kPictureExtensions), std::end(kPictureExtensions), ext) != std::end(kPictureExtensions);
}

// Only the first four bytes are looked at, and a file shorter than that is reported as unreadable.
void CheckProgram(const std::string& saver) {
  std::error_code error;
  if (!fs::is_regular_file(saver, error)) throw InstallError(saver + " is not a file");
  std::ifstream in(saver, std::ios::binary);
  char magic[4] = {};
  if (!in.read(magic, 4)) throw InstallError("cannot read " + saver);
  // The literal is split because "E" is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape.
  if (std::string_view(magic, 4) != "\x7f" "ELF")
    throw InstallError(saver + " is not a program: give a saver made by morvel-pack, or the run-time with --pictures");
}


// The saver folder's contents for the bare run-time: the settings file with the
// pictures listed, the pictures in sample/, the decoder library.
std::string StageBareRuntime(const InstallOptions& options, const Layout& layout, const fs::path& staging,
                             std::vector<std::string>& warnings) {
  std::error_code error;
  if (!fs::is_directory(options.pictures, error)) throw InstallError(options.pictures + " is not a folder");
  std::vector<fs::path> pictures;
  // Only the folder itself is listed, not those below it. When it cannot be opened the loop has no
  // entries and `error` still holds the reason for the check that follows.
  for (const auto& entry : fs::directory_iterator(options.pictures, error))
    if (entry.is_regular_file(error) && IsPicture(entry.path())) pictures.push_back(entry.path());
  if (error) throw InstallError("cannot read the folder " + options.pictures + ": " + error.message());
  if (pictures.empty()) throw InstallError("no pictures in " + options.pictures + " (JPEG, PNG, GIF, BMP, WebP, TIFF, TGA)");
  // A directory is read in no fixed order; sorting gives the same list for the same pictures each
  // time.
  std::sort(pictures.begin(), pictures.end());

  IniFile settings;
  if (!options.settings.empty() && !settings.LoadFromFile(options.settings))
    throw InstallError("cannot read the settings file " + options.settings);
  // A list that came with the given settings goes, so that the section names only pictures copied
  // into sample/ below.
  settings.EraseSection("Pictures");
  fs::create_directory(staging / "sample", error);
  if (error) throw InstallError("cannot create " + (staging / "sample").string() + ": " + error.message());
  fs::permissions(staging / "sample", fs::perms(0755), error);
  for (const fs::path& picture : pictures) {
    // Stored under the packer's name for it; the list writes "=" as "**", which
    // the run-time reads back.
    const std::string stored = pack::StoredName(picture.string());
    // "a=b.jpg" is listed as "a**b.jpg", so a name that already holds "**" would be read back with
    // a "=" in its place. A leading "[" or ";" would make the line look like a section or a
    // comment.
    if (stored.find("**") != std::string::npos || stored[0] == '[' || stored[0] == ';')
      throw InstallError("the picture name " + picture.filename().string() + " cannot be listed in a settings file");
    CopyInto(picture, staging / "sample" / stored, fs::perms(0644));
    settings.WriteString("Pictures", Replace(stored, "=", "**"), "1");
  }
  const std::string text = settings.ToText();
  // InstallSteps copies the run-time into the same folder as layout.program, so the program and
  // its settings share a base name. The text is also returned, to describe the saver without
  // reading the file again.
  WriteNew(staging / (layout.program + ".002"), text);

  const std::string decoder = pack::DecoderBeside(options.saver);
  // A missing decoder costs only the MP3 songs, so it becomes a warning in the report and the
  // install goes on.
  if (decoder.empty())
    warnings.push_back("no decoder library (libmpegdll.so) beside " + options.saver + ": MP3 songs will not play");
  else
    CopyInto(decoder, staging / "libmpegdll.so", fs::perms(0644));
  return text;
}

// Removes `folder` and the folders above it while they are empty, up to `keep`.
void RemoveEmptyFolders(fs::path folder, const fs::path& keep) {
  // With `keep` as "/usr/local/lib/", a start at "/usr/local/lib/morvel/savers" removes "savers"
  // and then "morvel". The next step up, "/usr/local/lib", lacks the final slash, so it neither
  // equals `top` nor begins with it, and the prefix test ends the loop.
  const fs::path top = keep.lexically_normal();
  std::error_code error;
  for (folder = folder.lexically_normal(); folder.has_relative_path() && folder != top; folder = folder.parent_path()) {
    const std::string text = folder.string();
    if (text.rfind(top.string(), 0) != 0) break;
    // A folder that still holds something, such as another saver, ends the climb, since those
    // above it cannot be empty either.
    if (!fs::is_directory(folder, error) || !fs::is_empty(folder, error)) break;
    if (!fs::remove(folder, error)) break;
  }
}

// Undo steps of an install, run in reverse order when a later step fails.
class Undo {
 public:
  // A step is added once its change has been made, so Run has only real changes to take back.
  // Steps run after the function that added them has returned and must capture by value.
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // The reverse order matters: files have to go before the folders made for them, because
  // RemoveEmptyFolders stops at a folder that is not empty.
  void Run() {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
      try {
        (*it)();
      } catch (...) {
        // Undo goes on with the other steps.
      }
    }
    steps_.clear();
  }

 private:
  std::vector<std::function<void()>> steps_;
};

// Creates a folder and the missing ones above it; undoing removes those it made.
// Folders for all users are open to all whatever the umask; a user's own follow it.
void MakeFolders(const fs::path& folder, Scope scope, Undo& undo) {
  // The nearest existing folder is found before anything is created; afterwards the new ones could
  // not be told from the old. If only "/usr/share/applications" exists, making "screensavers" in
  // it registers the removal of "screensavers" alone.
  fs::path existing = folder;
  std::error_code error;
  while (existing.has_relative_path() && !fs::exists(existing, error)) existing = existing.parent_path();
  fs::create_directories(folder, error);
  if (error) throw InstallError("cannot create " + folder.string() + ": " + error.message());
  if (existing == folder) return;
  undo.Add([folder, existing] { RemoveEmptyFolders(folder, existing); });
  // The loop stops at `existing`, so folders that were there before keep their modes.
  if (scope == Scope::System)
    for (fs::path made = folder; made != existing; made = made.parent_path()) fs::permissions(made, fs::perms(0755), error);
}

// Writes a file whole through a rename and registers how to bring back its old
// content (or its absence).
void ReplaceFile(const std::string& path, const std::string& text, Scope scope, Undo& undo) {
  MakeFolders(fs::path(path).parent_path(), scope, undo);
  // The old text must be read before the write replaces it. It is kept in memory by the undo step;
  // no value there means that undoing removes the file.
  std::optional<std::string> old = ReadWholeFile(path);
  if (!WriteFileAtomic(path, text)) throw InstallError("cannot write " + path);
  undo.Add([path, old] {
    if (old)
      WriteFileAtomic(path, *old);
    else
      RemoveFile(path);
  });
}

// The file a settings path names: a link is followed, so that a settings file kept
// elsewhere and linked stays where it is.
std::string ResolveLink(const std::string& path) {
  // Replacing by rename would put a plain file where the link was. A link whose target is missing
  // cannot be resolved and is returned as it is; an install then refuses it as not a file, and an
  // uninstall passes over it.
  std::error_code error;
  if (fs::is_symlink(path, error)) {
    fs::path target = fs::canonical(path, error);
    if (!error) return target.string();
  }
  return path;
}

// The command of the entry in the hosts' list and the test that recognises it.
std::string EntryCommand(const Layout& layout) {
  // A user's entry gives the full path, quoted for the shell. A system entry gives just the
  // program's name, such as "morvel-sea --root", which is also the name of the script put in
  // XScreenSaver's folder.
  return (layout.scope == Scope::User ? ShellQuote(layout.programPath) : layout.program) + " --root";
}

EntryMatch IsOurEntry(const Layout& layout) {
  // The layout is copied into the test, so the test may outlive the caller's. For the system list
  // the bare name, the script's path and the installed program's path all count as this saver, so
  // an entry in any of these forms is recognised.
  return [layout](const ProgramEntry& entry) {
    const std::string program = CommandProgram(entry.command);
    if (layout.scope == Scope::User) return program == layout.programPath;
    return program == layout.program || program == layout.hackProgram || program == layout.programPath;
  };
}

bool IsOurDesktopFile(const std::string& path, const Layout& layout) {
  // The line breaks on both sides make the id match whole: "sea" does not claim the file of
  // "sea-2". A file that cannot be read counts as not ours and is left alone.
  std::optional<std::string> text = ReadWholeFile(path);
  return text && text->find("\nX-Morvel-Saver=" + layout.id + "\n") != std::string::npos;
}

bool IsOurXml(const std::string& path, const Layout& layout) {
  // The " -->" after the id marks its end, so a longer id with the same beginning does not match.
  std::optional<std::string> text = ReadWholeFile(path);
  return text && text->find("<!-- morvel-install: " + layout.id + " -->") != std::string::npos;
}

std::string NameFromOptions(const InstallOptions& options) {
  // Install and Uninstall both take the name from here, so the same --name or the same saver file
  // name leads to the same installed files.
  if (!options.name.empty()) return options.name;
  return FileNameWithoutExt(fs::path(options.saver).filename().string());
}

}  // namespace

std::string SaverId(const std::string& name) {
  // A run of other characters becomes one hyphen, written only when a letter or digit follows, so
  // no id starts or ends with one or holds two in a row: "Sea & Sky! (2)" gives "sea-sky-2". Bytes
  // above 0x7f count as gaps. Names differing only in case or punctuation share an id, and
  // installing one replaces the other.
  std::string id;
  bool gap = false;
  for (unsigned char c : name) {
    if (c < 0x80 && std::isalnum(c)) {
      if (gap && !id.empty()) id += '-';
      gap = false;
      id += static_cast<char>(std::tolower(c));
    } else {
      gap = true;
    }
  }
  if (id.empty())
    throw InstallError("the name \"" + name + "\" has no letters or digits to name the installed files; give one "
                       "with --name");
  return id;
}

Layout MakeLayout(const std::string& name, Scope scope, const std::string& destdir) {
  Layout layout;
  layout.scope = scope;
  layout.id = SaverId(name);
  // Keeps the prefix from being doubled: "sea" gives "morvel-sea", "morvel-sea" stays, and
  // "morvels" gives "morvel-morvels" because the hyphen is part of the test.
  layout.program = layout.id == "morvel" || layout.id.rfind("morvel-", 0) == 0 ? layout.id : "morvel-" + layout.id;
  if (scope == Scope::User) {
    const std::string home = Env("HOME");
    // A relative HOME would make the list's path depend on the current folder.
    if (home.empty() || home[0] != '/') throw InstallError("HOME is not set to a folder");
    const std::string data = DataFolder();  // $XDG_DATA_HOME/morvel/
    // Goes one folder up: "/home/u/.local/share/morvel/" loses its last slash and then its last
    // part, leaving "/home/u/.local/share/".
    const std::string share = ExtractFilePath(data.substr(0, data.size() - 1));
    layout.saverFolder = data + "savers/" + layout.id + "/";
    layout.desktopFile = share + "applications/screensavers/" + layout.program + ".desktop";
    layout.hostList = IncludeTrailingSeparator(home) + ".xscreensaver";
    layout.resource = "programs";
    // An uninstall clears empty folders up to these two limits and no further.
    layout.keepAboveSaver = share;
    layout.keepAboveDesktop = share;
  } else {
    // Trailing slashes go because the system paths begin with one; "/" alone becomes empty.
    layout.destdir = destdir;
    while (!layout.destdir.empty() && layout.destdir.back() == '/') layout.destdir.pop_back();
    layout.saverFolder = std::string(kSystemSavers) + layout.id + "/";
    layout.desktopFile = std::string(kSystemApplications) + layout.program + ".desktop";
    layout.hostList = kSystemHostList;
    layout.resource = "*programs";
    layout.keepAboveSaver = "/usr/local/lib/";
    layout.keepAboveDesktop = "/usr/share/applications/";
    // The first folder stands when none exists. Each is looked for under the destdir and on the
    // running system, since a destdir may still be empty while the system shows which folder is in
    // use.
    std::string hacks = kHackFolders[0];
    for (const char* folder : kHackFolders) {
      std::error_code error;
      if (fs::is_directory(layout.Written(folder), error) || fs::is_directory(folder, error)) {
        hacks = folder;
        break;
      }
    }
    layout.hackProgram = hacks + layout.program;
    layout.xmlFile = std::string(kSystemXmlFolder) + layout.program + ".xml";
  }
  layout.programPath = layout.saverFolder + layout.program;
  // For all users the desktop file starts the script among the display modes, which in turn starts
  // the program in its own folder.
  layout.launchPath = scope == Scope::User ? layout.programPath : layout.hackProgram;
  return layout;
}

// A file without a package gives an empty result, and the caller then treats it as the bare
// run-time; a package that is there but cannot be unpacked throws. `scratch` must exist already,
// and what is written there is left for the caller to remove.
PackedSettings ReadPackedSettings(const std::string& saver, const std::string& scratch) {
  std::ifstream file(saver, std::ios::binary);
  if (!file) throw InstallError("cannot read " + saver);
  file.seekg(0, std::ios::end);
  const int64_t size = file.tellg();
  if (size < 0) throw InstallError("cannot read " + saver);
  // Only the end of the file is read. For a file shorter than kPackageSearchSize the difference is
  // negative and the start becomes 0, so the whole file is searched.
  const int64_t start = std::max<int64_t>(0, size - kPackageSearchSize);
  std::string tail(static_cast<size_t>(size - start), '\0');
  file.seekg(start);
  if (!file.read(tail.data(), static_cast<std::streamsize>(tail.size()))) throw InstallError("cannot read " + saver);

  // The same search as the run-time's: the first marker in the final stretch. A
  // marker without a settings name after it is no package, for the run-time too.
  const size_t marker = tail.find(kPackageMarker);
  if (marker == std::string::npos) return {};
  // sizeof counts the marker's terminating zero, hence the 1 taken off. The settings name follows,
  // up to "**", and the archive runs from there to the end of the file.
  const size_t nameStart = marker + sizeof kPackageMarker - 1;
  const size_t separator = tail.find("**", nameStart);
  if (separator == std::string::npos) return {};
  const std::string name = tail.substr(nameStart, separator - nameStart);
  // The name is later joined to the folder of unpacked files, so it has to be a plain file name:
  // no folder part, no dot names, and no zero byte, which would cut the path short.
  if (name.empty() || name != ExtractFileName(name) || name == "." || name == ".." ||
      name.find('\0') != std::string::npos)
    return {};

  const std::string archive = IncludeTrailingSeparator(scratch) + "settings.zip";
  if (!WriteWholeFile(archive, std::string_view(tail).substr(separator + 2)))
    throw InstallError("cannot write " + archive);
  const std::string unpacked = IncludeTrailingSeparator(scratch) + "unpacked/";
  std::error_code error;
  fs::create_directory(unpacked, error);
  try {
    UnzipAll(archive, unpacked);
  } catch (const ZipError& e) {
    // Callers get a single kind of exception, with the saver named in it.
    throw InstallError("the package of " + saver + " is damaged: " + e.what());
  }
  std::optional<std::string> text = ReadWholeFile(unpacked + name);
  if (!text) throw InstallError("the package of " + saver + " has no settings file");
  return {true, *text};
}

Description DescribeSaver(const std::string& settingsText, const std::string& fallbackName) {
  IniFile ini;
  ini.LoadFromText(settingsText);
  Description d;
  d.label = OneLine(ini.ReadString("Set", "ScrName", ""));
  if (d.label.empty()) d.label = OneLine(fallbackName);
  const std::string author = OneLine(ini.ReadString("Set", "Author", ""));
  const size_t pictures = ini.ReadSection("Pictures").size();
  // An interval outside the range moves to the nearest limit, 0 to 1 and 9000 to 3600, while an
  // unusable speed goes back to the default: 9 becomes 3, not 5.
  d.interval = std::clamp(ini.ReadInteger("Set", "ImageInterval", 3), 1, 3600);
  const int speed = ini.ReadInteger("Set", "EffectSpeed2", 3);
  d.effectSpeed = speed >= 1 && speed <= 5 ? speed : 3;
  d.description = d.label + ": a slideshow of " + std::to_string(pictures) +
                  (pictures == 1 ? " picture" : " pictures") + " with transitions" +
                  (author.empty() ? "" : ", by " + author) + ".";
  return d;
}

std::string DesktopEntryText(const Description& d, const std::string& programPath, const std::string& id) {
  std::string text = kDesktopTemplate;
  text = Replace(text, "@NAME@", DesktopString(d.label));
  text = Replace(text, "@COMMENT@", DesktopString(d.description));
  // Exec is a command line with quoting rules and "%" codes of its own, so it has its own
  // function; TryExec is a plain path and needs just the string escape.
  text = Replace(text, "@EXEC@", DesktopExecQuote(programPath) + " --root");
  text = Replace(text, "@TRYEXEC@", DesktopString(programPath));
  text = Replace(text, "@ID@", DesktopString(id));
  return text;
}

// The id lands inside an XML comment, where "--" is not allowed; SaverId never writes two hyphens
// in a row. The other texts are escaped here, so callers pass them plain.
std::string XmlDescriptionText(const Description& d, const std::string& program, const std::string& id) {
  std::string text = kXmlTemplate;
  // The mark by which an uninstall knows the file as one it wrote.
  text = Replace(text, "@ORIGIN@", "morvel-install: " + XmlEscape(id));
  text = Replace(text, "@PROGRAM@", XmlEscape(program));
  text = Replace(text, "@LABEL@", XmlEscape(d.label));
  text = Replace(text, "@DESCRIPTION@", XmlEscape(d.description));
  // The upper limit is 120 unless the saver's own interval is longer: 3 gives 120, 300 gives 300.
  // The current value thus never lies beyond it.
  text = Replace(text, "@INTERVAL_HIGH@", std::to_string(std::max(120, d.interval)));
  text = Replace(text, "@INTERVAL@", std::to_string(d.interval));
  text = Replace(text, "@SPEED@", std::to_string(d.effectSpeed));
  return text;
}

std::string HackScriptText(const Layout& layout) {
  // exec puts the saver in the shell's place, so signals from the host reach it directly, and "$@"
  // hands on the arguments unchanged. Uninstall looks for the second line, including its line
  // breaks, so a change to it must be made there too.
  return "#!/bin/sh\n# morvel-install: " + layout.id +
         "\n# The display mode starts the saver where it is installed, beside its files.\nexec " +
         ShellQuote(layout.programPath) + " \"$@\"\n";
}

std::string ShellQuote(const std::string& word) {
  RefuseOddCharacters(word);
  // Words made of these characters go out unquoted. An empty word does not count as plain, since
  // it would vanish from the command; it becomes ''.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("_@%+=:,./-").find(static_cast<char>(c)) != std::string_view::npos;
  });
  if (plain) return word;
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote written and the string reopened: it's becomes 'it'\''s'.
  return "'" + Replace(word, "'", "'\\''") + "'";
}

std::string DesktopExecQuote(const std::string& word) {
  RefuseOddCharacters(word);
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string arg = word;
  // For /a b/5%$ the quoting gives "/a b/5%\$", and the two replacements at the end turn that into
  // "/a b/5%%\\$". The input itself can hold no backslash, so those doubled there are the ones
  // added here.
  if (arg.find_first_of(kReserved) != std::string::npos) {
    std::string quoted = "\"";
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    arg = quoted + "\"";
  }
  // Field codes start with "%"; the string escape doubles the quoting's backslashes.
  return Replace(Replace(arg, "%", "%%"), "\\", "\\\\");
}

namespace {

// The steps of an install; each change to the file system registers its undo.
InstallReport InstallSteps(const InstallOptions& options, Undo& undo) {
  InstallReport report;
  // Made absolute once, for the messages and for finding the decoder library beside the saver.
  const std::string saver = fs::absolute(options.saver).lexically_normal().string();
  CheckProgram(saver);
  const std::string name = NameFromOptions(options);
  const Layout layout = MakeLayout(name, options.scope, options.destdir);
  report.layout = layout;
  const std::string entryCommand = EntryCommand(layout);  // refuses a path the list cannot hold
  // Called only for its exception: a path the desktop file cannot hold is refused before anything
  // is created.
  DesktopExecQuote(layout.programPath);

  // Everything is prepared in a staging folder beside the destination.
  const fs::path destination = layout.Written(layout.saverFolder.substr(0, layout.saverFolder.size() - 1));
  std::error_code error;
  MakeFolders(destination.parent_path(), layout.scope, undo);
  const fs::path staging = NewFolderBeside(destination, "new");
  // On a failure this guard runs while the exception leaves the function, before Install runs the
  // undo steps. The staging folder is therefore gone when they try to remove the empty folders
  // above it.
  FolderGuard stagingGuard(staging);

  // Lies inside the staging folder so that the guard covers it too, and is removed before the
  // rename, or it would be installed with the saver.
  const fs::path scratch = staging / "scratch";
  fs::create_directory(scratch, error);
  const PackedSettings packed = ReadPackedSettings(saver, scratch.string());
  RemoveAll(scratch);
  std::string settingsText;
  InstallOptions bare = options;
  bare.saver = saver;
  // A packed saver brings its settings and pictures along, so options that would supply others are
  // refused instead of ignored.
  if (packed.present) {
    if (!options.pictures.empty())
      throw InstallError(saver + " is a saver with its own pictures; --pictures goes with the bare run-time");
    if (!options.settings.empty())
      throw InstallError(saver + " is a saver with its own settings; --settings goes with the bare run-time");
    settingsText = packed.text;
  } else {
    if (options.pictures.empty())
      throw InstallError(saver + " carries no pictures: give a saver made by morvel-pack, or the run-time with "
                         "--pictures FOLDER");
    settingsText = StageBareRuntime(bare, layout, staging, report.warnings);
  }
  CopyInto(saver, staging / layout.program, fs::perms(0755));
  // Sets the mode before the rename, so the folder appears under its real name with the right one.
  fs::permissions(staging, fs::perms(0755), error);

  Description d = DescribeSaver(settingsText, name);
  // A name given by the user wins over the one in the saver's settings.
  if (!options.name.empty()) d.label = OneLine(options.name);
  report.label = d.label;
  const std::string entry = FormatEntry(d.label, entryCommand);

  // The hosts' list: a user's file is made when missing; the system's is edited
  // only where XScreenSaver put one.
  const std::string listPath = ResolveLink(layout.Written(layout.hostList));
  std::optional<std::string> listText;
  // Three outcomes: an existing file gives its text, a user's missing file gives an empty text to
  // add to, and a missing system file leaves no value, so the list is skipped. The new list is
  // worked out before the old saver is moved, so a list that cannot be read changes nothing.
  if (fs::exists(fs::symlink_status(listPath, error))) {
    if (!fs::is_regular_file(listPath, error)) throw InstallError(listPath + " is not a file");
    listText = ReadText(listPath);
  } else if (layout.scope == Scope::User) {
    listText = "";
  }
  std::optional<std::string> newList;
  if (listText) newList = WithProgram(*listText, layout.resource, entry, IsOurEntry(layout)).text;

  // Put in place: the saver folder by renames, then the descriptions, the link and
  // the list, each undone if a later step fails.
  std::optional<fs::path> aside;
  if (fs::exists(fs::symlink_status(destination, error))) {
    aside = AsideName(destination);
    // A folder with files in it cannot be renamed over, so the earlier saver has to give up the
    // name first.
    fs::rename(destination, *aside, error);
    if (error) throw InstallError("cannot replace " + destination.string() + ": " + error.message());
    // Also right when the next rename fails: there is then nothing at the destination to remove,
    // and the earlier saver gets its name back.
    undo.Add([destination, aside] {
      RemoveAll(destination);
      std::error_code e;
      fs::rename(*aside, destination, e);
    });
  }
  fs::rename(staging, destination, error);
  if (error) throw InstallError("cannot create " + destination.string() + ": " + error.message());
  stagingGuard.Release();
  // With an earlier saver the step above already removes the new folder before restoring the old
  // one; this one is for a first install.
  if (!aside) undo.Add([destination] { RemoveAll(destination); });

  ReplaceFile(layout.Written(layout.desktopFile), DesktopEntryText(d, layout.launchPath, layout.id), layout.scope,
              undo);
  if (layout.scope == Scope::System) {
    ReplaceFile(layout.Written(layout.xmlFile), XmlDescriptionText(d, layout.program, layout.id), layout.scope,
                undo);
    const std::string script = layout.Written(layout.hackProgram);
    ReplaceFile(script, HackScriptText(layout), layout.scope, undo);
    // ReplaceFile takes no mode, so the script is made executable afterwards. If that fails, the
    // undo step already registered takes the script back.
    fs::permissions(script, fs::perms(0755), error);
    if (error) throw InstallError("cannot make " + script + " a program: " + error.message());
  }
  if (newList) {
    // The list comes last, so the hosts are not pointed at the saver before all its files are
    // there.
    ReplaceFile(listPath, *newList, layout.scope, undo);
    report.hostListEdited = true;
  }
  // Done: the earlier saver goes for good.
  if (aside) RemoveAll(*aside);
  return report;
}

}  // namespace

// Any exception, not just InstallError, runs the undo steps and is then passed on unchanged.
// Failures during the undoing are swallowed, so the caller sees the first cause.
InstallReport Install(const InstallOptions& options) {
  Undo undo;
  try {
    return InstallSteps(options, undo);
  } catch (...) {
    undo.Run();
    throw;
  }
}

// There is no undo here: a failure throws at once and what was removed stays removed. Parts
// already gone are passed over on a later run.
InstallReport Uninstall(const InstallOptions& options) {
  InstallReport report;
  const std::string name = NameFromOptions(options);
  const Layout layout = MakeLayout(name, options.scope, options.destdir);
  report.layout = layout;
  report.label = name;
  bool found = false;
  std::error_code error;

  // The list first, so that no host starts the saver while its files go.
  const std::string listPath = ResolveLink(layout.Written(layout.hostList));
  if (fs::is_regular_file(listPath, error)) {
    const std::string text = ReadText(listPath);
    // No value means that the list has no entry for this saver, and the file is then not
    // rewritten.
    if (std::optional<std::string> without = WithoutProgram(text, layout.resource, IsOurEntry(layout))) {
      // A user's file that held nothing but the entry was made by the install.
      if (without->empty() && layout.scope == Scope::User) {
        if (!RemoveFile(listPath)) throw InstallError("cannot remove " + listPath);
      } else if (!WriteFileAtomic(listPath, *without)) {
        throw InstallError("cannot write " + listPath);
      }
      report.hostListEdited = true;
      found = true;
    }
  }

  const std::string desktop = layout.Written(layout.desktopFile);
  // The link itself is tested, so a dangling one is seen as well. A file without this saver's mark
  // is left in place with a warning.
  if (fs::exists(fs::symlink_status(desktop, error))) {
    if (IsOurDesktopFile(desktop, layout)) {
      if (!RemoveFile(desktop)) throw InstallError("cannot remove " + desktop);
      RemoveEmptyFolders(fs::path(desktop).parent_path(), layout.Written(layout.keepAboveDesktop));
      found = true;
    } else {
      report.warnings.push_back("left " + desktop + " in place: morvel-install did not write it");
    }
  }

  // MakeLayout fills in these two paths only for the system scope.
  if (layout.scope == Scope::System) {
    const std::string xml = layout.Written(layout.xmlFile);
    if (fs::exists(fs::symlink_status(xml, error))) {
      if (IsOurXml(xml, layout)) {
        if (!RemoveFile(xml)) throw InstallError("cannot remove " + xml);
        found = true;
      } else {
        report.warnings.push_back("left " + xml + " in place: morvel-install did not write it");
      }
    }
    const std::string script = layout.Written(layout.hackProgram);
    if (fs::exists(fs::symlink_status(script, error))) {
      std::optional<std::string> text = ReadWholeFile(script);
      if (text && text->find("\n# morvel-install: " + layout.id + "\n") != std::string::npos) {
        if (!RemoveFile(script)) throw InstallError("cannot remove " + script);
        found = true;
      } else {
        report.warnings.push_back("left " + script + " in place: morvel-install did not write it");
      }
    }
  }

  // The final slash is cut off because a path ending in one has an empty file name, and AsideName
  // builds the new name from it.
  const fs::path folder = layout.Written(layout.saverFolder.substr(0, layout.saverFolder.size() - 1));
  if (fs::exists(fs::symlink_status(folder, error))) {
    // Moved aside first, so that a removal that fails half-way leaves no
    // half-installed saver under the real name.
    const fs::path aside = AsideName(folder);
    fs::rename(folder, aside, error);
    if (error) throw InstallError("cannot remove " + folder.string() + ": " + error.message());
    // Called directly and not through RemoveAll, because a failure has to be reported here.
    fs::remove_all(aside, error);
    if (error) throw InstallError("cannot remove " + aside.string() + ": " + error.message());
    RemoveEmptyFolders(folder.parent_path(), layout.Written(layout.keepAboveSaver));
    found = true;
  }

  // Files left in place with a warning do not count: if nothing of this saver's own was found, the
  // call fails.
  if (!found)
    throw InstallError("\"" + name + "\" is not installed: nothing in " + layout.Written(layout.saverFolder) +
                       " and no entry in " + listPath);
  return report;
}

}  // namespace morvel::install
