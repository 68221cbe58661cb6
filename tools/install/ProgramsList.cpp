// Reading and editing the list of display modes of an XScreenSaver settings file.
#include "install/ProgramsList.h"

#include <algorithm>
#include <charconv>

namespace morvel::install {

const char kBegunComment[] = "# Display modes added by morvel-install.";

namespace {

constexpr std::string_view kIndent = "  ";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

struct Line {
  size_t begin = 0;
  size_t end = 0;  // before the line break
  bool continues = false;  // ends in an odd number of backslashes: the value goes on
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    Line line{pos, nl == std::string_view::npos ? text.size() : nl, false};
    size_t backslashes = 0;
    for (size_t i = line.end; i > line.begin && text[i - 1] == '\\'; --i) ++backslashes;
    // A backslash before the end of the file without a line break joins nothing.
    line.continues = backslashes % 2 == 1 && nl != std::string_view::npos;
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One resource setting: its key and the lines its value spans.
struct Resource {
  std::string key;
  size_t firstLine = 0;
  size_t lastLine = 0;
  size_t valueBegin = 0;  // just after the colon
};

std::vector<Resource> ReadResources(std::string_view text, const std::vector<Line>& lines) {
  std::vector<Resource> resources;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view content = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    const std::string_view trimmed = Trim(content);
    size_t last = i;
    while (last + 1 < lines.size() && lines[last].continues) ++last;
    if (!trimmed.empty() && trimmed[0] != '#' && trimmed[0] != '!') {
      const size_t colon = content.find(':');
      if (colon != std::string_view::npos)
        resources.push_back({std::string(Trim(content.substr(0, colon))), i, last, lines[i].begin + colon + 1});
    }
    i = last;  // the continuation lines belong to this value
  }
  return resources;
}

// The value of a resource as the characters the reader sees, each with its
// offset in the file: continuation backslashes and line breaks left out.
struct ValueChar {
  char c;
  size_t offset;
};

std::vector<ValueChar> ValueChars(std::string_view text, const std::vector<Line>& lines, const Resource& r) {
  std::vector<ValueChar> chars;
  for (size_t i = r.firstLine; i <= r.lastLine; ++i) {
    size_t from = i == r.firstLine ? r.valueBegin : lines[i].begin;
    size_t to = lines[i].end - (lines[i].continues ? 1 : 0);
    for (size_t p = from; p < to; ++p) chars.push_back({text[p], p});
  }
  return chars;
}

// Reads "[-] [VISUAL:] ["NAME"] COMMAND".
void ParseEntry(std::string_view s, ProgramEntry& entry) {
  s = Trim(s);
  if (!s.empty() && s[0] == '-') {
    entry.enabled = false;
    s = Trim(s.substr(1));
  }
  size_t word = 0;
  while (word < s.size() && (std::isalnum(static_cast<unsigned char>(s[word])) || s[word] == '-' || s[word] == '_'))
    ++word;
  if (word > 0 && word < s.size() && s[word] == ':') {
    entry.visual = std::string(s.substr(0, word));
    s = Trim(s.substr(word + 1));
  }
  if (!s.empty() && s[0] == '"') {
    const size_t close = s.find('"', 1);
    if (close != std::string_view::npos) {
      entry.name = std::string(s.substr(1, close - 1));
      s = Trim(s.substr(close + 1));
    }
  }
  entry.command = std::string(s);
}

struct Parsed {
  std::vector<Line> lines;
  std::optional<Resource> resource;
  std::vector<ProgramEntry> entries;
};

Parsed Parse(std::string_view text, std::string_view key) {
  Parsed parsed;
  parsed.lines = SplitLines(text);
  for (const Resource& r : ReadResources(text, parsed.lines))
    if (r.key == key) parsed.resource = r;
  if (!parsed.resource) return parsed;

  const std::vector<ValueChar> chars = ValueChars(text, parsed.lines, *parsed.resource);
  auto flush = [&](size_t from, size_t to) {
    while (from < to && IsBlank(chars[from].c)) ++from;
    while (to > from && IsBlank(chars[to - 1].c)) --to;
    if (from == to) return;
    std::string raw;
    for (size_t i = from; i < to; ++i) raw += chars[i].c;
    ProgramEntry entry;
    ParseEntry(raw, entry);
    entry.begin = chars[from].offset;
    entry.end = chars[to - 1].offset + 1;
    parsed.entries.push_back(std::move(entry));
  };
  size_t start = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i].c != '\\' || i + 1 >= chars.size()) continue;
    if (chars[i + 1].c == 'n') {
      flush(start, i);
      start = i + 2;
    }
    ++i;  // "\n", "\\" and any other escape are two characters
  }
  flush(start, chars.size());
  return parsed;
}

size_t LineOf(const std::vector<Line>& lines, size_t offset) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (offset <= lines[i].end) return i;
  return lines.size() - 1;
}

// The text between an entry's end and the end of its line's value part.
std::string_view TailAfter(std::string_view text, const Line& line, size_t offset) {
  size_t to = line.end - (line.continues ? 1 : 0);
  return offset <= to ? text.substr(offset, to - offset) : std::string_view();
}

bool HasSeparator(std::string_view tail) {
  tail = Trim(tail);
  return tail == "\\n";
}

std::string SelectedKey(std::string_view resource) {
  // "programs" -> "selected", "*programs" -> "*selected".
  const size_t cut = resource.size() >= 8 ? resource.size() - 8 : 0;
  return std::string(resource.substr(0, cut)) + "selected";
}

// Moves a "selected" setting back by the number of removed entries before it.
std::string AdjustSelected(std::string text, std::string_view resource, const std::vector<size_t>& removed) {
  const std::vector<Line> lines = SplitLines(text);
  const std::string key = SelectedKey(resource);
  std::optional<Resource> selected;
  for (const Resource& r : ReadResources(text, lines))
    if (r.key == key) selected = r;
  if (!selected || selected->firstLine != selected->lastLine) return text;
  size_t from = selected->valueBegin;
  const size_t to = lines[selected->firstLine].end;
  while (from < to && IsBlank(text[from])) ++from;
  size_t digitsEnd = from;
  while (digitsEnd < to && std::isdigit(static_cast<unsigned char>(text[digitsEnd]))) ++digitsEnd;
  if (digitsEnd == from || !Trim(std::string_view(text).substr(digitsEnd, to - digitsEnd)).empty()) return text;
  size_t value = 0;
  if (std::from_chars(text.data() + from, text.data() + digitsEnd, value).ec != std::errc()) return text;
  const size_t before = static_cast<size_t>(std::count_if(removed.begin(), removed.end(), [&](size_t i) { return i < value; }));
  if (before == 0) return text;
  text.replace(from, digitsEnd - from, std::to_string(value - before));
  return text;
}

// Removes one entry and what joins it to the list.
std::string RemoveEntry(std::string text, const Parsed& parsed, const ProgramEntry& entry) {
  const Resource& r = *parsed.resource;
  const std::vector<Line>& lines = parsed.lines;
  const size_t a = LineOf(lines, entry.begin);
  const size_t b = LineOf(lines, entry.end - 1);
  const std::string_view view(text);
  const bool blankBefore = Trim(view.substr(lines[a].begin, entry.begin - lines[a].begin)).empty();
  const std::string_view tail = TailAfter(view, lines[b], entry.end);
  const bool aloneAfter = Trim(tail).empty() || HasSeparator(tail);

  if (a > r.firstLine && blankBefore && aloneAfter) {
    // The entry has its lines to itself: they go whole.
    const size_t eraseTo = b + 1 < lines.size() ? lines[b + 1].begin : text.size();
    if (b == r.lastLine) {
      // The last line of the value: the line before it gives back what joined
      // them, "\" after a "\n" it already had, else "\n\".
      const Line& prev = lines[a - 1];
      const std::string_view prevValue = view.substr(prev.begin, prev.end - prev.begin);
      size_t cut = 1;
      if (!HasSeparator(tail) && prevValue.size() >= 3 && prevValue.substr(prevValue.size() - 3) == "\\n\\") cut = 3;
      // Without a final line break the entry's line took the one before it along.
      const size_t eraseFrom = eraseTo == text.size() && text.back() != '\n' ? prev.end : lines[a].begin;
      text.erase(eraseFrom, eraseTo - eraseFrom);
      text.erase(prev.end - cut, cut);
    } else {
      text.erase(lines[a].begin, eraseTo - lines[a].begin);
    }
    return text;
  }

  // The entry shares a line: take it out with the separator after it, or, for
  // the last entry, with the one before it.
  size_t from = entry.begin;
  size_t to = entry.end;
  size_t p = to;
  while (p < text.size() && IsBlank(text[p])) ++p;
  if (p + 1 < text.size() && text[p] == '\\' && text[p + 1] == 'n') {
    to = p + 2;
  } else {
    size_t q = from;
    while (q > r.valueBegin && IsBlank(text[q - 1])) --q;
    if (q >= r.valueBegin + 2 && text[q - 2] == '\\' && text[q - 1] == 'n') from = q - 2;
  }
  text.erase(from, to - from);
  return text;
}

}  // namespace

std::vector<ProgramEntry> ReadPrograms(std::string_view text, std::string_view resource) {
  return Parse(text, resource).entries;
}

std::string CommandProgram(std::string_view command) {
  std::string word;
  size_t i = 0;
  while (i < command.size() && IsBlank(command[i])) ++i;
  for (; i < command.size(); ++i) {
    const char c = command[i];
    if (IsBlank(c) || c == '\n') break;
    if (c == '\'') {
      const size_t close = command.find('\'', i + 1);
      const size_t stop = close == std::string_view::npos ? command.size() : close;
      word.append(command.substr(i + 1, stop - i - 1));
      i = stop;
    } else if (c == '"') {
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        if (command[i] == '\\' && i + 1 < command.size() &&
            std::string_view("\"\\$`").find(command[i + 1]) != std::string_view::npos)
          ++i;
        word += command[i];
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
    } else {
      word += c;
    }
  }
  return word;
}

std::string FormatEntry(std::string_view name, std::string_view command) {
  std::string clean;
  for (char c : name) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    clean += c;
  }
  clean = std::string(Trim(clean));
  if (clean.empty()) return std::string(command);
  return "\"" + clean + "\"  " + std::string(command);
}

AddResult WithProgram(std::string_view text, std::string_view resource, std::string_view entry,
                      const EntryMatch& isOurs) {
  const Parsed parsed = Parse(text, resource);
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    if (!isOurs(parsed.entries[i])) continue;
    std::string out(text);
    out.replace(parsed.entries[i].begin, parsed.entries[i].end - parsed.entries[i].begin, entry);
    return {out, i};
  }

  if (!parsed.resource) {
    // A file without the list: the list is begun at its end.
    std::string out(text);
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += std::string(kBegunComment) + "\n" + std::string(resource) + ":\t\\\n" + std::string(kIndent) +
           std::string(entry) + " \\n\n";
    return {out, 0};
  }

  // The new entry goes on a line of its own after the last one. The line before
  // it keeps its bytes and gains only what joins the two: a backslash, and a
  // "\n" if it had none; the new line ends as that line ended.
  const Resource& r = *parsed.resource;
  const std::vector<Line>& lines = parsed.lines;
  size_t last = r.firstLine;
  bool separated = true;
  if (!parsed.entries.empty()) {
    const size_t endOffset = parsed.entries.back().end;
    last = LineOf(lines, endOffset - 1);
    separated = HasSeparator(TailAfter(text, lines[last], endOffset));
  }
  std::string out(text);
  const std::string line = std::string(kIndent) + std::string(entry);
  const size_t insertAt = last + 1 < lines.size() ? lines[last + 1].begin : text.size();
  if (lines[last].continues) {
    out.insert(insertAt, line + " \\n\\\n");
    if (!separated) out.insert(lines[last].end - 1, "\\n");
  } else {
    const std::string tailSeparator = separated ? " \\n" : "";
    if (insertAt == text.size() && text.back() != '\n') {
      // The last line of a file without a final line break: so is the new one.
      out += "\n" + line + tailSeparator;
    } else {
      out.insert(insertAt, line + tailSeparator + "\n");
    }
    out.insert(lines[last].end, separated ? "\\" : "\\n\\");
  }
  return {out, parsed.entries.size()};
}

std::optional<std::string> WithoutProgram(std::string_view text, std::string_view resource,
                                          const EntryMatch& isOurs) {
  std::string out(text);
  std::vector<size_t> removed;
  for (;;) {
    const Parsed parsed = Parse(out, resource);
    std::optional<size_t> found;
    for (size_t i = parsed.entries.size(); i-- > 0;)
      if (isOurs(parsed.entries[i])) {
        found = i;
        break;
      }
    if (!found) break;
    removed.push_back(*found);
    out = RemoveEntry(std::move(out), parsed, parsed.entries[*found]);
  }
  if (removed.empty()) return std::nullopt;

  // A list the installer began, now empty, goes with its comment.
  const Parsed after = Parse(out, resource);
  if (after.resource && after.entries.empty() && after.resource->firstLine > 0) {
    const Line& comment = after.lines[after.resource->firstLine - 1];
    if (std::string_view(out).substr(comment.begin, comment.end - comment.begin) == kBegunComment) {
      const size_t last = after.resource->lastLine;
      const size_t to = last + 1 < after.lines.size() ? after.lines[last + 1].begin : out.size();
      out.erase(comment.begin, to - comment.begin);
    }
  }
  return AdjustSelected(std::move(out), resource, removed);
}

}  // namespace morvel::install
