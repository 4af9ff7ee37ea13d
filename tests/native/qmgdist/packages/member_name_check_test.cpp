// The warnings pack gives about member names: what the installer's name
// mapping and Windows make of each name, and which names end up as one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qmgdist/packages/member_name_check.h"

namespace {

using Lines = std::vector<std::string>;

// Spaces, UTF-8 letters, names that merely contain a device name (CONFIG, console, com10, LPT0,
// nul_x), and leading or inner dots are all expected to give no lines.
TEST(MemberNameCheck, NamesTheInstallerKeepsGiveNoWarning) {
  Lines names = {"readme.txt", "a b/", "a b/c d.txt", "levels/", "levels/caf\xC3\xA9.txt",
                 "CONFIG.SYS", "console.txt", "com10", "LPT0.txt", "nul_x", ".hidden", "x.y.z"};
  EXPECT_EQ(CheckMemberNames(names), Lines{});
}

TEST(MemberNameCheck, EachNameThatTheInstallerChangesOrCannotMakeIsOneLine) {
  // 260 characters is one past the 259 the installer keeps, so the warning shows the name cut to
  // 259 n's.
  std::string longName(260, 'n');
  // 254 characters plus the slash is expected to pass the folder limit once the install folder is
  // counted.
  std::string longFolder(254, 'f');
  struct Case {
    // Each row is one name and the single line it should give, or an empty line for no warning.
    // Control bytes and bytes that are not UTF-8 appear escaped as \xNN in the line, while valid
    // UTF-8 appears as is.
    std::string name, line;
  } cases[] = {
      {"a:b.txt", "a:b.txt: the installer names it a_b.txt"},
      {"q\"*<>?|.txt", "q\"*<>?|.txt: the installer names it q______.txt"},
      {"tab\there", "tab\\x09here: the installer names it tabhere"},
      {"ver.txt;1", "ver.txt;1: the installer names it ver.txt"},
      {"save;", "save;: the installer names it save"},
      {";12", ";12: the installer makes nothing of this name and skips it (result 2)"},
      {"\x01/", "\\x01/: the installer drops this folder level: what it holds goes into the folder above"},
      {"d:x/", "d:x/: the installer names it d_x/"},
      {"d:x/in.txt", ""}, // its folder's own entry carries the warning
      {"caf\xC3\xA9/", "caf\xC3\xA9/: the installer names it caf#U00e9/"},
      {"lat\xE9.txt", "lat\\xE9.txt: not UTF-8: the installer reads it in the DOS code page, so its letters change"},
      {"CON", "CON: CON is a device name on Windows, with any extension: the installer cannot make it"},
      {"aux.txt", "aux.txt: AUX is a device name on Windows, with any extension: the installer cannot make it"},
      {"Nul .tar.gz", "Nul .tar.gz: NUL is a device name on Windows, with any extension: the installer cannot make it"},
      {"com1.log", "com1.log: COM1 is a device name on Windows, with any extension: the installer cannot make it"},
      {"lpt9/", "lpt9/: LPT9 is a device name on Windows, with any extension: the installer cannot make it"},
      {"prn:", "prn:: the installer names it prn_"},
      {"notes.", "notes.: ends in a dot or a blank, which Windows drops"},
      {"notes ", "notes : ends in a dot or a blank, which Windows drops"},
      {"old./", "old./: ends in a dot or a blank, which Windows drops"},
      {longName, longName + ": longer than 259 characters: the installer cuts it; the installer names it " +
                     std::string(259, 'n')},
      {longFolder + "/", longFolder + "/: its path is longer than the installer can make folders (257 "
                                      "characters, the install folder included)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Lines expected;
    // An empty line stands for no warning at all, as for d:x/in.txt, whose folder entry already
    // carries it.
    if (!c.line.empty())
      expected.push_back(c.line);
    // Each name is checked alone, so no row can collide with another.
    EXPECT_EQ(CheckMemberNames({c.name}), expected);
  }
}

// When several names map to one, the first keeps only its own warning and each later one adds that
// it replaces the first. Folders instead say their contents go into the first folder, and a file
// and a folder that map alike cannot both be made.
TEST(MemberNameCheck, NamesThatTheInstallerMakesOneAreEachNamedWithTheFirst) {
  struct Case {
    // names are in member order and lines is every line expected across the set, in order. In the
    // first DATA set, data/y is new inside the merged folder and gives no line; in the second,
    // data/x collides with DATA/x and does.
    Lines names, lines;
  } cases[] = {
      {{"a:b.txt", "a?b.txt", "a_b.txt"},
       {"a:b.txt: the installer names it a_b.txt",
        "a?b.txt: the installer names it a_b.txt; it replaces a:b.txt, which the installer names the same",
        "a_b.txt: it replaces a:b.txt, which the installer names the same"}},
      {{"ver.txt", "ver.txt;1"},
       {"ver.txt;1: the installer names it ver.txt; it replaces ver.txt, which the installer names the same"}},
      {{"README.TXT", "Readme.txt"}, {"Readme.txt: it replaces README.TXT, which the installer names the same"}},
      {{"notes", "notes."},
       {"notes.: ends in a dot or a blank, which Windows drops; it replaces notes, which the installer names "
        "the same"}},
      {{"DATA/", "DATA/x", "data/", "data/y"},
       {"data/: what it holds goes into DATA/, which the installer names the same"}},
      {{"DATA/", "DATA/x", "data/", "data/x"},
       {"data/: what it holds goes into DATA/, which the installer names the same",
        "data/x: it replaces DATA/x, which the installer names the same"}},
      {{"Music", "music/"}, {"music/: the installer cannot make both it and Music, which it names the same"}},
      {{"a b/", "a b/x", "a b./", "a b./x"},
       {"a b./: ends in a dot or a blank, which Windows drops; what it holds goes into a b/, which the "
        "installer names the same",
        "a b./x: it replaces a b/x, which the installer names the same"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names.back());
    EXPECT_EQ(CheckMemberNames(c.names), c.lines);
  }
}

} // namespace
