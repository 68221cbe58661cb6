// Path text helpers.
#include "platform/sys/Paths.h"

namespace morvel {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Folders are separated by "/" (and "\" in entries written on Windows). A colon
// ends only a drive prefix ("C:pic.jpg"): on Linux it is an ordinary character
// of a name, as in "10:30 sunset.jpg".
size_t FileNameStart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i;
  }
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) return 2;
  return 0;
}

}  // namespace

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(FileNameStart(path))); }

std::string ExtractFileExt(std::string_view path) {
  std::string_view name = path.substr(FileNameStart(path));
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot));
}

std::string FileNameWithoutExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  const std::string ext = ExtractFileExt(name);
  if (!ext.empty()) name.resize(name.find(ext));
  return name;
}

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

bool IsAbsolutePath(std::string_view path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  return IsAsciiLetter(path[0]) && path.size() >= 2 && path[1] == ':';
}

std::string ToNativePath(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

std::string IncludeTrailingSeparator(std::string_view path) {
  std::string result(path);
  if (!result.empty() && result.back() != '/' && result.back() != '\\') result += '/';
  return result;
}

}  // namespace morvel
