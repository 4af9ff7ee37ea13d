// Paths as the maker types them, on Windows: joined with "\", either
// separator taken, and one full path inside another whatever the case of
// its letters, as Windows names files.
#include <gtest/gtest.h>

#include <string>

#include "qmgdist/files/maker_paths.h"

namespace {

TEST(MakerPathsWin, JoinsWithTheBackslashAndTakesEitherSeparator) {
  EXPECT_EQ(Within("dist", "SETUP.CTL"), "dist\\SETUP.CTL");
  EXPECT_EQ(Within("dist/", "SETUP.CTL"), "dist/SETUP.CTL");
  EXPECT_EQ(Within("C:\\", "SETUP.CTL"), "C:\\SETUP.CTL");
  EXPECT_EQ(FolderOf("C:\\Games/dist"), "C:\\Games");
  EXPECT_EQ(FolderOf("dist"), ".");
}

TEST(MakerPathsWin, InsideIgnoresCaseAndTakesEitherSeparator) {
  struct Case {
    std::string path, folder;
    bool inside;
  } cases[] = {
      {"C:\\Src\\Out", "C:\\Src", true},   {"c:\\src\\out", "C:\\SRC", true}, {"C:\\Src/Out", "C:\\Src", true},
      {"C:\\Source", "C:\\Src", false},    {"C:\\Src", "c:\\src", true},      {"C:\\Games", "C:\\", true},
      {"D:\\Src\\Out", "C:\\Src", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Inside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
  EXPECT_TRUE(Inside(IntendedPath("out"), FullPath(".")));
}

} // namespace
