// A bundle in use, in process under Wine: its members are read as SETUP.EXE
// reads distribution files, never the files of the folder it lies in, and
// its file is held so that nobody can write, rename or delete it while it
// is used.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/distribution_files.h"
#include "base/setup_state.h"
#include "tests/support/bundle_builder.h"
#include "tests/support/pe_builder.h"
#include "tests/support/win32_scratch_folder.h"

namespace {

class DistributionFiles : public testing::Test {
protected:
  void SetUp() override {
    folder_.File("README.TXT", "planted beside the bundle");
    folder_.File("PLANTED.QPK", "planted beside the bundle");
    folder_.File("Setup.exe", bundle_builder::MakeBundle(pe_builder::ProjectProgram("SETUP.EXE"),
                                                         {{"README.TXT", "carried"}, {"SETUP.CTL", "#script"}}));
    snprintf(SourceFolder, sizeof SourceFolder, "%s\\", folder_.path().c_str());
    FileSpan self;
    ASSERT_TRUE(self.Open(Path("Setup.exe").c_str()));
    std::string reason;
    ASSERT_EQ(UseBundle(std::move(self), reason), BundleCheck::Ok) << reason;
  }
  void TearDown() override {
    StopUsingBundle();
    SourceFolder[0] = '\0';
  }
  std::string Path(const std::string &name) const { return folder_ / name; }

  Win32ScratchFolder folder_{"qmg-bundle-"};
};

TEST_F(DistributionFiles, AreTheBundlesMembersAlone) {
  EXPECT_EQ(DistributionFileKind(Path("README.TXT").c_str()), PathKind::File);
  EXPECT_EQ(DistributionFileKind(Path("readme.txt").c_str()), PathKind::File);
  EXPECT_EQ(DistributionFileKind(Path("PLANTED.QPK").c_str()), PathKind::Missing);
  EXPECT_EQ(DistributionFileKind("C:\\windows\\win.ini"), PathKind::Missing);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(ReadDistributionFile(Path("README.TXT").c_str(), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "carried");
  EXPECT_FALSE(ReadDistributionFile(Path("PLANTED.QPK").c_str(), bytes));

  // A copy takes the member's bytes and the bundle's last-write time.
  const std::string copy = folder_ / "copy.txt";
  CopyFileReplacing(Path("README.TXT").c_str(), copy.c_str());
  std::string copied;
  std::getline(std::ifstream(copy, std::ios::binary), copied, '\0');
  EXPECT_EQ(copied, "carried");
  WIN32_FILE_ATTRIBUTE_DATA bundle, made;
  ASSERT_TRUE(GetFileAttributesExA(Path("Setup.exe").c_str(), GetFileExInfoStandard, &bundle));
  ASSERT_TRUE(GetFileAttributesExA(copy.c_str(), GetFileExInfoStandard, &made));
  EXPECT_EQ(CompareFileTime(&bundle.ftLastWriteTime, &made.ftLastWriteTime), 0);

  // Without the bundle, the folder is the distribution again.
  StopUsingBundle();
  ASSERT_TRUE(ReadDistributionFile(Path("README.TXT").c_str(), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "planted beside the bundle");
}

// What was checked stays what is read: while the bundle is used, it can be
// neither written, nor renamed away with another file put in its place,
// nor deleted.
TEST_F(DistributionFiles, HoldTheBundleAgainstChange) {
  HANDLE writer =
      CreateFileA(Path("Setup.exe").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE)
    CloseHandle(writer);
  EXPECT_FALSE(MoveFileA(Path("Setup.exe").c_str(), Path("Moved.exe").c_str()));
  EXPECT_FALSE(DeleteFileA(Path("Setup.exe").c_str()));

  StopUsingBundle();
  EXPECT_TRUE(MoveFileA(Path("Setup.exe").c_str(), Path("Moved.exe").c_str()));
}

} // namespace
