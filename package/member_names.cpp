/*
 * Turns a member's stored name into components a Windows folder can hold. It decides whether a
 * name is in the OEM code page, checks and escapes UTF-8 into 7-bit "#U"/"#L" forms, and finds the
 * Unicode Path extra field. It also cleans each component and shortens it to 8.3 for old FAT
 * volumes. MapMemberName drives the cleaning: it splits on "/", cleans each part, shortens it when
 * `oldFat` is set, and refuses the whole name when a part ends up as nothing but dots and blanks.
 * Every function works on its arguments alone.
 */
#include "package/member_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "package/zip_records.h"

bool NameIsOem(uint8_t host, uint8_t version) {
  return (host == HostFat && version != 25 && version != 26) || host == HostHpfs ||
         (host == HostNtfs && version == 50);
}

bool IsVolumeLabel(uint8_t host, uint8_t attributes) {
  return (attributes & 0x08) &&
         (host == HostFat || host == HostAtari || host == HostHpfs || host == HostNtfs);
}

namespace {

// Decodes one UTF-8 sequence at `i`; returns its length, 0 when invalid.
size_t DecodeUtf8(const std::string &s, size_t i, uint32_t &code) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t length;
  uint32_t minimum;
  if (c < 0x80) {
    code = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    length = 2, code = c & 0x1F, minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3, code = c & 0x0F, minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4, code = c & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid rather than read past it.
  if (i + length > s.size())
    return 0;
  for (size_t k = 1; k < length; k++) {
    unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

// strchr also matches the string's terminator when given 0, hence the separate test for '\0'.
bool IsForbidden(unsigned char c) { return strchr("\"*:<>?|\\", c) != nullptr && c != '\0'; }

// Cuts ";" and the digits after it (or nothing after it) off the end.
void CutVersionSuffix(std::string &name) {
  // Only the last ';' counts: "readme.txt;1" and "a;" become "readme.txt" and "a", while "a;b"
  // stays as it is.
  size_t semicolon = name.rfind(';');
  if (semicolon == std::string::npos)
    return;
  for (size_t i = semicolon + 1; i < name.size(); i++)
    if (name[i] < '0' || name[i] > '9')
      return;
  name.resize(semicolon);
}

} // namespace

bool IsPlainAscii(const std::string &text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsValidUtf8(const std::string &text) {
  uint32_t code;
  // Each step advances by the decoded length; empty text counts as valid.
  for (size_t i = 0, length; i < text.size(); i += length)
    if ((length = DecodeUtf8(text, i, code)) == 0)
      return false;
  return true;
}

std::string EscapeUtf8Name(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t code;
    size_t length = DecodeUtf8(utf8, i, code);
    // Decoding resumes at the very next byte, so a cut-off E2 82 yields "__", one "_" per byte.
    if (length == 0) {
      out += '_';
      i++;
      continue;
    }
    i += length;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else {
      char escape[12];
      // U+00E9 gives "#U00e9" and U+1F600 gives "#L01f600"; the longest form is 8 characters plus
      // the terminator.
      snprintf(escape, sizeof escape, code > 0xFFFF ? "#L%06x" : "#U%04x", static_cast<unsigned>(code));
      out += escape;
    }
  }
  return out;
}

bool FindUnicodePath(const uint8_t *extra, size_t extraLength, const std::string &storedName,
                     std::string &utf8Name) {
  size_t at = 0;
  while (at + 4 <= extraLength) {
    uint16_t id = Le16(extra + at);
    size_t size = Le16(extra + at + 2);
    // A record whose stated size runs past the field ends the search with nothing found.
    if (at + 4 + size > extraLength)
      return false;
    const uint8_t *data = extra + at + 4;
    // The record's data holds a version byte, then the CRC-32 of the stored name, then the UTF-8
    // name; size 5 covers the first two. A CRC that differs ends the search even when more records
    // follow.
    if (id == UnicodePathExtraId && size >= 5 && data[0] <= 1) {
      uLong crc = crc32(0, reinterpret_cast<const Bytef *>(storedName.data()),
                        static_cast<uInt>(storedName.size()));
      if (Le32(data + 1) != crc)
        return false;
      utf8Name.assign(reinterpret_cast<const char *>(data + 5), size - 5);
      return true;
    }
    at += 4 + size;
  }
  return false;
}

std::string CleanComponent(const std::string &component, bool isFile, bool oldFat) {
  std::string clean;
  for (unsigned char c : component) {
    if (c < 0x20)
      continue;
    if (IsForbidden(c) || (oldFat && c == ' '))
      clean += '_';
    else
      clean += static_cast<char>(c);
  }
  // Only the last component has its ";digits" suffix cut, and only after cleaning.
  if (isFile)
    CutVersionSuffix(clean);
  return clean;
}

bool IsOnlyDotsAndBlanks(const std::string &component) {
  return !component.empty() && component.find_first_not_of(". ") == std::string::npos;
}

bool MapMemberName(const std::string &name, bool oldFat, MappedName &mapped) {
  mapped = MappedName();
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    bool last = slash == std::string::npos;
    std::string part = name.substr(start, last ? std::string::npos : slash - start);
    std::string clean;
    // "." parts, and the empty parts that "//" or a leading "/" produce, leave `clean` empty and
    // are skipped, so "a//./b" maps to folder "a" and file "b".
    if (part != ".") {
      clean = CleanComponent(part, last, oldFat);
      // Dots-only parts skip shortening so the refusal still sees them: ShortNameOf("...") would
      // give "__.".
      if (oldFat && !IsOnlyDotsAndBlanks(clean))
        clean = ShortNameOf(clean);
      if (IsOnlyDotsAndBlanks(clean))
        return false;
    }
    if (last) {
      mapped.file = clean;
      // For "a/b/" the last part is empty, so the file stays empty and the entry is a folder.
      mapped.folderEntry = name.empty() || name.back() == '/';
      return true;
    }
    if (!clean.empty())
      mapped.folders.push_back(clean);
    start = slash + 1;
  }
}

std::string ShortNameOf(const std::string &component) {
  if (component == "." || component.empty())
    return std::string();
  if (component == "..")
    return component;
  std::string name = component;
  for (char &c : name)
    if (strchr("[]+,;=", c) && c != '\0')
      c = '_';
  // A leading dot that is the only dot gets a "_" before it, so that it can
  // stand as the dot of "_.ext".
  size_t dots = 0;
  for (char c : name)
    dots += c == '.';
  // ".profile" becomes "_.profile" here and ends as "_.pro".
  if (name[0] == '.' && dots == 1)
    name.insert(name.begin(), '_');
  // Every dot turns into "_" and only the last one is restored below: "my.file.txt" gives
  // "my_file.txt".
  size_t lastDot = std::string::npos;
  for (size_t i = 0; i < name.size(); i++)
    if (name[i] == '.') {
      name[i] = '_';
      lastDot = i;
    }
  if (lastDot == std::string::npos) {
    size_t underscore = name.rfind('_');
    size_t before = underscore, after = name.size() - underscore - 1;
    // Without a dot, the last underscore stands in for one when the base and extension it splits
    // exceed 8: "longname_txt" gives "longname.txt", while "ab_c" is kept and cut to 8 characters.
    if (underscore != std::string::npos && std::min<size_t>(before, 8) + std::min<size_t>(after, 3) > 8) {
      lastDot = underscore;
    } else {
      if (name.size() > 8)
        name.resize(8);
      return name;
    }
  }
  name[lastDot] = '.';
  // A long base keeps its first 8 characters plus the dot and up to 3 extension characters:
  // "verylongname.html" gives "verylong.htm".
  if (lastDot > 8) {
    std::string extension = name.substr(lastDot, 4);
    name = name.substr(0, 8) + extension;
    lastDot = 8;
  } else if (name.size() - lastDot > 4) {
    name.resize(lastDot + 4);
  }
  if (lastDot > 0 && name[lastDot - 1] == ' ')
    name[lastDot - 1] = '_';
  return name;
}
