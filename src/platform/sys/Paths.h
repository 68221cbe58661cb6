// Path text helpers. Paths that come from settings files may use "\" or "/" to
// separate folders and may carry a drive letter; the program itself keeps native
// paths with "/" only.
#pragma once

#include <string>
#include <string_view>

namespace morvel {

// The file-name part: everything after the last "\", "/" or ":".
std::string ExtractFileName(std::string_view path);

// The extension of the file-name part, from its last dot, dot included; empty
// when the file name has no dot.
std::string ExtractFileExt(std::string_view path);

// The file-name part without its extension. The name is cut where the
// extension's text first occurs in it, so "show.scr.scr" gives "show": the
// saver's name and a picture's default caption have always been made this way.
std::string FileNameWithoutExt(std::string_view path);

// The folder part including its trailing separator (everything up to and
// including the last "\", "/" or ":"); empty for a bare file name.
std::string ExtractFilePath(std::string_view path);

// A leading "/" or "\" or a drive letter ("C:") makes a path absolute.
bool IsAbsolutePath(std::string_view path);

// Every "\" turned into "/".
std::string ToNativePath(std::string_view path);

// The path with a "/" appended unless it already ends in "/" or "\". An empty
// path stays empty, so that "folder + name" of an unknown folder is a bare name.
std::string IncludeTrailingSeparator(std::string_view path);

}  // namespace morvel
