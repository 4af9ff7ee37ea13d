// Paths as the maker types them, on POSIX: joined with "/", their folders,
// and whether one full path lies inside another (a name that merely starts
// alike does not).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "qmgdist/files/maker_paths.h"
#include "tests/support/scratch_folder.h"

namespace {

// Within is expected to join with exactly one slash: none is added when the folder already ends in
// one, and an empty folder leaves the name alone. FolderOf drops a trailing slash first, so "a/b/"
// gives "a".
TEST(MakerPaths, JoinsAndSplitsAsTyped) {
  struct Case {
    std::string folder, name, within;
  } joined[] = {
      {"dist", "SETUP.CTL", "dist/SETUP.CTL"},
      {"dist/", "SETUP.CTL", "dist/SETUP.CTL"},
      {"/", "x", "/x"},
      {"", "SETUP.CTL", "SETUP.CTL"},
  };
  for (const Case &c : joined)
    EXPECT_EQ(Within(c.folder, c.name), c.within) << c.folder;
  // A bare name has "." as its folder, and the root is its own folder.
  struct Split {
    std::string path, folder;
  } split[] = {{"a/b/c", "a/b"}, {"a/b/", "a"}, {"c", "."}, {"/c", "/"}, {"/", "/"}};
  for (const Split &c : split)
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

// "/a/bc" is not inside "/a/b" although its text starts with it. The root holds every absolute
// path, and an empty folder holds nothing.
TEST(MakerPaths, InsideMeansTheFolderOrBelowIt) {
  struct Case {
    std::string path, folder;
    bool inside;
  } cases[] = {
      {"/a/b", "/a/b", true},  {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false},
      {"/a", "/a/b", false},   {"/x/y", "/", true},      {"/a/b", "", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Inside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(MakerPaths, IntendedPathIsFullOnceItsFolderExists) {
  ScratchFolder scratch;
  mkdir((scratch / "real").c_str(), 0777);
  symlink((scratch / "real").c_str(), (scratch / "link").c_str());
  // The expected value is FullPath of the real folder, not the scratch path, so links above the
  // scratch folder are resolved on both sides.
  std::string real = FullPath(scratch / "real");
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(IntendedPath(scratch / "link"), real) << "a link is resolved";
  // The part that exists has its links resolved and the missing last name is appended, without the
  // trailing slash. When the folder above that name is missing, the result is empty.
  EXPECT_EQ(IntendedPath(scratch / "link/new/"), real + "/new");
  EXPECT_EQ(IntendedPath(scratch / "missing/new"), "");
}

} // namespace
