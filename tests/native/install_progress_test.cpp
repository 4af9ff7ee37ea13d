// The install run's progress: the bytes each product is expected to write,
// learnt before it runs from the distribution (packages' central
// directories, the files C lines copy); the bytes extraction and copies
// really write; and the position made of both, which only moves forward and
// ends at the total, whatever the packages claim.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "base/distribution_files.h"
#include "base/file_system.h"
#include "base/install_progress.h"
#include "base/setup_state.h"
#include "package/key_table.h"
#include "package/unpack.h"
#include "script/expected_bytes.h"
#include "tests/native/script_fixture.h"
#include "tests/support/bundle_builder.h"
#include "tests/support/pe_builder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/zip_builder.h"

namespace {

// Runs shares of a run, each with the writes its product makes, checking
// every reading on the way; returns the readings after each write and each
// product's end.
std::vector<uint64_t> RunShares(const std::vector<uint64_t> &shares, const std::vector<std::vector<uint64_t>> &writes) {
  uint64_t total = std::accumulate(shares.begin(), shares.end(), uint64_t{0});
  StartProgress(total);
  std::vector<uint64_t> readings;
  uint64_t last = 0, before = 0;
  auto read = [&](uint64_t shareEnd) {
    ProgressReading reading = ReadProgress();
    EXPECT_EQ(reading.total, total);
    EXPECT_GE(reading.position, last) << "a step back";
    EXPECT_LE(reading.position, shareEnd) << "ahead of the product that writes";
    last = reading.position;
    readings.push_back(reading.position);
  };
  for (size_t i = 0; i < shares.size(); i++) {
    StartProgressShare(shares[i]);
    for (uint64_t bytes : writes[i]) {
      CountBytesWritten(bytes);
      read(before + shares[i]);
    }
    FinishProgressShare();
    before += shares[i];
    read(before);
    EXPECT_EQ(last, before) << "a product's end is the end of its share";
  }
  return readings;
}

TEST(InstallProgress, OnlyForwardAndToTheTotalWhateverTheProductsWrite) {
  struct Case {
    const char *what;
    std::vector<uint64_t> shares;
    std::vector<std::vector<uint64_t>> writes;
    std::vector<uint64_t> readings;
  } cases[] = {
      {"each writes what was expected", {100, 300}, {{40, 60}, {300}}, {40, 100, 100, 400, 400}},
      {"one writes more than its directory said", {100, 100}, {{80, 80, 80}, {50}}, {80, 100, 100, 100, 150, 200}},
      {"one writes less than expected", {100, 100}, {{10}, {10}}, {10, 100, 110, 200}},
      {"one writes nothing", {1, 50}, {{}, {50}}, {1, 51, 51}},
      {"the last one stops early", {100, 100}, {{100}, {1}}, {100, 100, 101, 200}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunShares(c.shares, c.writes), c.readings);
  }
}

TEST(InstallProgress, BytesOutsideAShareMoveNothingAndANewRunStartsAtNought) {
  RunShares({10}, {{10}});
  StartProgress(500);
  CountBytesWritten(200);
  EXPECT_EQ(ReadProgress().position, 0u);
  StartProgressShare(UINT64_MAX);
  CountBytesWritten(UINT64_MAX);
  CountBytesWritten(UINT64_MAX);
  EXPECT_EQ(ReadProgress().position, 500u) << "held at the total";
  FinishProgressShare();
  EXPECT_EQ(ReadProgress().position, 500u);
}

class ExpectedBytes : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    snprintf(SourceFolder, sizeof SourceFolder, "%s/", scratch_.path().c_str());
    BuildSharedKeyTable(SharedKeyTable);
  }
  void TearDown() override {
    StopUsingBundle();
    SourceFolder[0] = '\0';
  }

  // A package of stored members of the given sizes, scrambled with `table`.
  void Package(const std::string &name, const uint16_t *table, const std::vector<size_t> &sizes,
               int64_t claimed = -1) const {
    ZipBuilder zip;
    zip.Folder("data/");
    for (size_t i = 0; i < sizes.size(); i++) {
      ::ZipMember member;
      member.name = "data/file" + std::to_string(i);
      member.data = std::string(sizes[i], 'q');
      member.method = 0;
      member.centralSizeOverride = claimed;
      zip.Add(member);
    }
    ScratchFolder::Write(scratch_ / name, ZipBuilder::Scrambled(zip.Build(), table));
  }
  void File(const std::string &name, size_t size) const {
    ScratchFolder::Write(scratch_ / name, std::string(size, 'c'));
  }

  static void Offer(const std::string &script, int slot, const char *header) {
    ProductSections[slot] = static_cast<uint32_t>(script.find(header) + strlen(header));
  }

  ScratchFolder scratch_;
};

TEST_F(ExpectedBytes, PackagesByTheirDirectoriesAndCopiesByTheirSources) {
  uint16_t alphaKey[KeyTableWordCount], betaKey[KeyTableWordCount];
  BuildProductKeyTable(1, alphaKey);
  BuildProductKeyTable(2, betaKey);
  Package("MUSIC.QPK", SharedKeyTable, {700});
  Package("ALPHA.QPK", alphaKey, {1000, 2000});
  Package("EXTRA.QPK", SharedKeyTable, {300});
  Package("LATER.QPK.pk", alphaKey, {40}); // found as UnpackPackage finds it
  Package("BETAKEY.QPK", betaKey, {9000}); // not a package under Alpha's key
  File("README.TXT", 11);
  File("DEFAULT.CFG", 5);
  File("OTHER.CFG", 17);
  const std::string script = "#00000000\r\n"
                             "L01=Alpha\r\nV=1.0\r\nF=ALPHA\r\n"
                             "C=README.TXT=README.TXT\r\n"
                             "Z=ALPHA.QPK\r\n"
                             "I=SETTINGS.CFG\r\n{\r\n  C=DEFAULT.CFG=SETTINGS.CFG\r\n}\r\n"
                             "E C=OTHER.CFG=SETTINGS.CFG\r\n"
                             "# C=README.TXT=again, a remark\r\n"
                             "{ U=EXTRA.QPK\r\n}\r\n"
                             "Z=LATER.QPK\r\nZ=BETAKEY.QPK\r\nZ=NOSUCH.QPK\r\nC=NOSUCH.TXT=X\r\nC=README.TXT\r\n"
                             "M=ALPHA.EXE=Alpha\r\n"
                             "S05=Not offered\r\nC=README.TXT=README.TXT\r\n"
                             "L02=Beta\r\nV=1.0\r\nF=BETA\r\nZ=BETAKEY.QPK\r\nC=OTHER.CFG=OTHER.CFG";
  ScriptFixture loaded(script);
  Offer(script, 1, "L01=");
  Offer(script, 2, "L02=");
  ScriptCursor = 7;

  EXPECT_EQ(ExpectedProductBytes(1), 700u + 11 + 3000 + 5 + 17 + 300 + 40);
  EXPECT_EQ(ExpectedProductBytes(2), 700u + 9000 + 17);
  EXPECT_EQ(ScriptCursor, 7u) << "the cursor is left where it was";
  EXPECT_TRUE(RecordedUserInterface().messages.empty()) << "nothing shown";
}

// A program that carries its distribution is measured by the members it
// carries; the folder it lies in, where anyone may have put files of the
// same names, counts for nothing.
TEST_F(ExpectedBytes, ABundleIsMeasuredByItsMembers) {
  uint16_t key[KeyTableWordCount];
  BuildProductKeyTable(1, key);
  Package("ALPHA.QPK", key, {1000, 2000});
  const std::string package = ScratchFolder::Read(scratch_ / "ALPHA.QPK");
  Package("ALPHA.QPK", key, {99999}); // beside the program: not read
  File("README.TXT", 99999);
  const std::string script = "#00000000\r\nL01=Alpha\r\nV=1.0\r\nF=ALPHA\r\nC=README.TXT=R\r\nZ=ALPHA.QPK\r\n";
  ScratchFolder::Write(
      scratch_ / "SETUP.EXE",
      bundle_builder::MakeBundle(pe_builder::ProjectProgram("SETUP.EXE"),
                                 {{"SETUP.CTL", script}, {"ALPHA.QPK", package}, {"README.TXT", "12345"}}));
  FileSpan program;
  ASSERT_TRUE(program.Open((scratch_ / "SETUP.EXE").c_str()));
  std::string reason;
  ASSERT_EQ(UseBundle(std::move(program), reason), BundleCheck::Ok) << reason;
  ScriptFixture loaded(script);
  Offer(script, 1, "L01=");
  EXPECT_EQ(ExpectedProductBytes(1), 3000u + 5);
}

TEST_F(ExpectedBytes, WhatExtractionAndCopiesWriteIsCounted) {
  uint16_t key[KeyTableWordCount];
  BuildProductKeyTable(1, key);
  Package("TRUE.QPK", key, {3000, 5000});
  File("COPIED.TXT", 70000);
  StartProgress(UINT64_MAX);
  StartProgressShare(UINT64_MAX);
  char archive[PathCapacity + 3];
  snprintf(archive, sizeof archive, "%s", (scratch_ / "TRUE.QPK").c_str());
  SetActivePackageKeyTable(key);
  ASSERT_EQ(UnpackPackage(archive, sizeof archive, (scratch_ / "out").c_str()), UnpackOk);
  EXPECT_EQ(ReadProgress().position, 8000u);
  CopyFileReplacing((scratch_ / "COPIED.TXT").c_str(), (scratch_ / "out/COPY.TXT").c_str());
  EXPECT_EQ(ReadProgress().position, 78000u);
}

// A package whose directory gives other sizes than its members have: the
// bar stops at the product's share, or jumps to its end, and never goes
// back for the product after it.
TEST_F(ExpectedBytes, APackageThatIsNotTheSizeItsDirectorySaysTakesNoStepBack) {
  uint16_t key[KeyTableWordCount];
  BuildProductKeyTable(1, key);
  for (int64_t claimed : {10, 1000000}) {
    SCOPED_TRACE(claimed);
    Package("LIAR.QPK", key, {5000, 5000}, claimed);
    char archive[PathCapacity + 3];
    snprintf(archive, sizeof archive, "%s", (scratch_ / "LIAR.QPK").c_str());
    uint64_t share = ExpectedUnpackedBytes(archive, key);
    EXPECT_EQ(share, 2 * static_cast<uint64_t>(claimed));
    StartProgress(share + 100);
    StartProgressShare(share);
    SetActivePackageKeyTable(key);
    ASSERT_EQ(UnpackPackage(archive, sizeof archive, (scratch_ / "out").c_str()), UnpackOk);
    EXPECT_EQ(ReadProgress().position, std::min<uint64_t>(share, 10000));
    FinishProgressShare();
    EXPECT_EQ(ReadProgress().position, share);
    StartProgressShare(100);
    CountBytesWritten(1);
    EXPECT_EQ(ReadProgress().position, share + 1);
    FinishProgressShare();
    EXPECT_EQ(ReadProgress().position, share + 100);
  }
}

} // namespace
