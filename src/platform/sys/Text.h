// Text decoding and case. Settings and registry files may come from older tools
// that wrote Windows-1252; the program works in UTF-8 throughout.
#pragma once

#include <string>
#include <string_view>

namespace morvel {

bool IsValidUtf8(std::string_view bytes);

// The bytes as they are when they are valid UTF-8 (a leading byte-order mark
// removed), else decoded from Windows-1252 into UTF-8.
std::string DecodeText(std::string_view bytes);

// The text with the ASCII letters a-z made upper case and every other byte as
// it is, whatever the locale, so UTF-8 text passes unharmed.
std::string AsciiUpper(std::string_view text);

// The text with every letter in lower case, over the whole of Unicode ("Été"
// and "été" fold alike), for names matched without regard to case. Bytes that
// are not UTF-8 stay as they are.
std::string FoldCase(std::string_view text);

}  // namespace morvel
