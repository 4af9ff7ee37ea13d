// The private folder that qmgdist's temporary files go into.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "qmgdist/files/private_folder.h"
#include "tests/support/scratch_folder.h"

namespace {

// Points TMPDIR at `folder` for the life of the object.
class TemporaryFolderIs {
public:
  // Whether TMPDIR was set at all is kept apart from its value, so the destructor can unset it
  // rather than leave it set to an empty string.
  explicit TemporaryFolderIs(const std::string &folder) {
    const char *old = getenv("TMPDIR");
    hadOld_ = old != nullptr;
    old_ = old ? old : "";
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderIs() {
    if (hadOld_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

private:
  bool hadOld_;
  std::string old_;
};

TEST(PrivateFolder, EachIsANewFolderOfItsOwnThatOnlyThisUserCanEnter) {
  ScratchFolder scratch;
  // MakePrivateFolder is expected to create under TMPDIR, so pointing TMPDIR at scratch lets the
  // test check where each folder lands and clean up.
  TemporaryFolderIs temporary(scratch.path());
  std::string first, second, report;
  ASSERT_TRUE(MakePrivateFolder(first, report)) << report;
  ASSERT_TRUE(MakePrivateFolder(second, report)) << report;
  EXPECT_NE(first, second);
  for (const std::string &folder : {first, second}) {
    SCOPED_TRACE(folder);
    // The folder must start with the scratch path plus a slash, so it lies below TMPDIR and is not
    // a sibling with a similar name.
    EXPECT_EQ(folder.compare(0, scratch.path().size() + 1, scratch.path() + "/"), 0);
    struct stat info;
    // lstat rather than stat, so a symbolic link put in place of the folder fails the directory
    // check instead of being followed.
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the permission bits are compared: 0700 is read, write and search for the owner and
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  RemovePrivateFolder(first);
  RemovePrivateFolder(second);
  // After both removals scratch must be empty, so each removal takes the folder itself.
  EXPECT_EQ(ScratchFolder::Tree(scratch.path()), std::vector<std::string>{});
}

TEST(PrivateFolder, AMissingTemporaryFolderIsReportedWithTheSystemsReason) {
  ScratchFolder scratch;
  TemporaryFolderIs temporary(scratch / "missing");
  std::string folder, report;
  EXPECT_FALSE(MakePrivateFolder(folder, report));
  // The report names the path it tried, the TMPDIR value followed by a qmgdist- prefix, and ends
  // with the system's text for the missing folder.
  EXPECT_NE(report.find(scratch / "missing/qmgdist-"), std::string::npos) << report;
  EXPECT_NE(report.find(": cannot make a private temporary folder: No such file or directory"), std::string::npos)
      << report;
}

} // namespace
