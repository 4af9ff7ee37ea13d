// qmgdist bundle over small distributions made here: the same bytes from the
// same distribution, every file where the reader finds it, list and check
// of a bundle, signing with osslsigncode under a throwaway authority, and
// OUT left as it was by anything that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "base/bundle_payload.h"
#include "base/file_span.h"
#include "tests/support/pe_builder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell_command.h"

namespace {

// The exit status and everything printed. Run appends 2>&1, so standard error is mixed into out.
struct Outcome {
  int status;
  std::string out;
};

struct DistributionFile {
  const char *name, *bytes;
};
// With SETUP.EXE and UNSETUP.EXE written in SetUp, the distribution holds six files. The bundle
// report counts the five that are not SETUP.EXE.
const DistributionFile Files[] = {
    {"README.TXT", "read me"},
    {"REED.QPK", "PK\x03\x04 stands in for a package"},
    {"SETUP.CTL", "#00000000 script\nL01=Reed Runner\nV=1.0\nF=REED\nC=UNSETUP.EXE=unsetup.exe\nZ=REED.QPK\n"},
    {"sub/DATA.DAT", "data in a folder"},
};

class QmgdistBundle : public testing::Test {
protected:
  void SetUp() override {
    mkdir(dist().c_str(), 0755);
    // The sub folder must exist before sub/DATA.DAT is written. mkdir's results are not checked.
    mkdir((dist() + "/sub").c_str(), 0755);
    ScratchFolder::Write(dist() + "/SETUP.EXE", pe_builder::ProjectProgram("SETUP.EXE"));
    ScratchFolder::Write(dist() + "/UNSETUP.EXE", pe_builder::ProjectProgram("unsetup.exe"));
    for (const DistributionFile &file : Files)
      ScratchFolder::Write(dist() + "/" + file.name, file.bytes);
  }
  std::string dist() const { return scratch_ / "dist"; }

  Outcome Run(const std::vector<std::string> &arguments) {
    Outcome outcome;
    outcome.status = RunShellCommand(ShellCommand(QMGDIST_PATH, arguments) + " 2>&1", outcome.out);
    return outcome;
  }

  // A file that cannot be opened is reported as Damaged. ReadBundle's reason text is thrown away.
  static BundleCheck Read(const std::string &path, Bundle &bundle) {
    FileSpan file;
    std::string reason;
    if (!file.Open(path.c_str()))
      return BundleCheck::Damaged;
    return ReadBundle(file, bundle, reason);
  }

  // A signing command for osslsigncode with a throwaway certificate,
  // which signs into a new file and moves it over the old one; `after`
  // runs on the signed file before it is moved.
  std::string Signer(const std::string &after = "") {
    // The throwaway authority is made once, on the first call, and later calls in the same test
    // reuse its files.
    if (!ScratchFolder::Exists(scratch_ / "cert/ca.crt")) {
      std::string ignored;
      EXPECT_EQ(RunShellCommand(ShellCommand(QMG_TEST_CERTIFICATE_SCRIPT, {scratch_ / "cert"}), ignored), 0);
    }
    // qmgdist replaces %1 with the path of the file it signs. The `after` step runs between
    // signing and the mv, so a case can tamper with the signed copy before it replaces the file.
    return "osslsigncode sign -certs " + ShellQuote(scratch_ / "cert/signer.crt") + " -key " +
           ShellQuote(scratch_ / "cert/signer.key") + " -in %1 -out %1.signed >/dev/null" +
           (after.empty() ? "" : " && " + after) + " && mv %1.signed %1";
  }
  // True only when osslsigncode verifies the signature against the throwaway authority's
  // certificate.
  bool Verifies(const std::string &path) {
    std::string out;
    return RunShellCommand("osslsigncode verify -CAfile " + ShellQuote(scratch_ / "cert/ca.crt") + " -in " +
                               ShellQuote(path) + " 2>&1",
                           out) == 0;
  }

  ScratchFolder scratch_;
};

TEST_F(QmgdistBundle, CarriesEveryFileOfTheDistributionAfterItsProgram) {
  const std::string out = scratch_ / "Setup.exe";
  Outcome made = Run({"bundle", dist(), out});
  ASSERT_EQ(made.status, 0) << made.out;
  // Five files: the four in Files plus UNSETUP.EXE. SETUP.EXE is counted as the program, not as a
  // file.
  EXPECT_NE(made.out.find(out + ": SETUP.EXE and 5 files of " + dist()), std::string::npos) << made.out;

  Bundle bundle;
  ASSERT_EQ(Read(out, bundle), BundleCheck::Ok);
  const std::string bytes = ScratchFolder::Read(out);
  // The bundle begins with the program's bytes unchanged, up to payloadAt, and the members follow.
  EXPECT_EQ(bytes.substr(0, bundle.payloadAt), pe_builder::ProjectProgram("SETUP.EXE"));
  std::vector<std::string> names;
  for (const BundleMember &member : bundle.members) {
    names.push_back(member.name);
    std::string file = member.name;
    // Member names use backslashes. They are turned into slashes to find the same file in the
    // distribution folder.
    for (char &c : file)
      if (c == '\\')
        c = '/';
    EXPECT_EQ(bytes.substr(member.offset, member.size), ScratchFolder::Read(dist() + "/" + file)) << member.name;
  }
  // The expected names are in byte order, so the upper-case names come before "sub\\DATA.DAT", and
  // SETUP.EXE is not among them.
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT", "REED.QPK", "SETUP.CTL", "UNSETUP.EXE", "sub\\DATA.DAT"}));

  // The same distribution, whatever its files' times, gives the same bytes.
  struct utimbuf old = {86400, 86400};
  // Moves README.TXT's times back to 86400 seconds after the epoch. The second bundle must still
  // match byte for byte, so file times do not reach the bundle.
  utime((dist() + "/README.TXT").c_str(), &old);
  ASSERT_EQ(Run({"bundle", dist(), scratch_ / "Again.exe"}).status, 0);
  EXPECT_EQ(ScratchFolder::Read(scratch_ / "Again.exe"), bytes);

  Outcome listed = Run({"list", out});
  EXPECT_EQ(listed.status, 0) << listed.out;
  for (const char *line : {"  (SETUP.EXE, the program)", "  sub\\DATA.DAT", "5 files, ", "; unsigned"})
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << "\n" << listed.out;
}

// check reads a bundle's files where SETUP.EXE reads them, and says what it
// says of the same files in a folder, naming them inside the bundle.
TEST_F(QmgdistBundle, IsCheckedAsItsFolderIs) {
  const std::string out = scratch_ / "Setup.exe";
  // The script is stamped first so that both check runs read a script whose checksum holds.
  ASSERT_EQ(Run({"stamp", dist() + "/SETUP.CTL"}).status, 0);
  ASSERT_EQ(Run({"bundle", dist(), out}).status, 0);
  Outcome folder = Run({"check", dist()}), bundle = Run({"check", out});
  EXPECT_EQ(bundle.status, folder.status) << bundle.out;
  std::string expected = folder.out;
  // Turns every folder path into the bundle path. For example, ".../dist/SETUP.CTL:" becomes
  // ".../Setup.exe/SETUP.CTL:". The loop ends because the bundle path does not contain the folder
  // path.
  for (size_t at; (at = expected.find(dist() + "/")) != std::string::npos;)
    expected.replace(at, dist().size(), out);
  // The summary names the folder with no trailing slash. The 7 is the length of "check: ".
  expected.replace(expected.find("check: " + dist()), 7 + dist().size(), "check: " + out);
  EXPECT_EQ(bundle.out, expected);
  EXPECT_NE(bundle.out.find(out + "/SETUP.CTL:"), std::string::npos) << bundle.out;

  // A damaged bundle is refused whole, as SETUP.EXE refuses it.
  std::string bytes = ScratchFolder::Read(out);
  // Flips the low bit of the first byte where "read me" appears, so a member's bytes no longer
  // match the bundle's checksum.
  bytes[bytes.find("read me")] ^= 1;
  ScratchFolder::Write(scratch_ / "Damaged.exe", bytes);
  for (const char *verb : {"check", "list"}) {
    Outcome damaged = Run({verb, scratch_ / "Damaged.exe"});
    EXPECT_EQ(damaged.status, 2) << verb;
    EXPECT_NE(damaged.out.find("checksum does not match"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.out.find("This installer is damaged or incomplete. Please download it again."), std::string::npos)
        << damaged.out;
  }
  // SETUP.EXE on its own, carrying no payload, is refused with status 2.
  EXPECT_EQ(Run({"check", dist() + "/SETUP.EXE"}).status, 2);
}

TEST_F(QmgdistBundle, SignsTheUninstallerItCarriesAndItself) {
  const std::string out = scratch_ / "Setup.exe";
  Outcome made = Run({"bundle", "--sign", Signer(), dist(), out});
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_TRUE(Verifies(out));
  Bundle bundle;
  ASSERT_EQ(Read(out, bundle), BundleCheck::Ok);
  // A non-zero certificate table size shows that the outer program itself was signed.
  EXPECT_GT(bundle.program.certificateSize, 0u);
  const std::string bytes = ScratchFolder::Read(out);
  for (const BundleMember &member : bundle.members) {
    if (member.name != "UNSETUP.EXE")
      continue;
    // The carried uninstaller is cut out and verified on its own, which shows it was signed before
    // it was packed.
    ScratchFolder::Write(scratch_ / "carried.exe", bytes.substr(member.offset, member.size));
    EXPECT_TRUE(Verifies(scratch_ / "carried.exe"));
  }
  // The distribution itself is not changed.
  EXPECT_EQ(ScratchFolder::Read(dist() + "/UNSETUP.EXE"), pe_builder::ProjectProgram("unsetup.exe"));
  Outcome listed = Run({"list", out});
  EXPECT_NE(listed.out.find("; signed (a certificate table of "), std::string::npos) << listed.out;
}

// A signing command that fails, or that changes more than the signature,
// fails the bundle, and the bundle already there stays as it was.
TEST_F(QmgdistBundle, LeavesTheBundleAsItWasWhenSigningFails) {
  const std::string out = scratch_ / "Setup.exe";
  ASSERT_EQ(Run({"bundle", dist(), out}).status, 0);
  const std::string before = ScratchFolder::Read(out);
  struct Case {
    const char *what;
    std::string command;
    const char *printed;
  };
  // The four ways signing fails: a non-zero exit, no signature at all, one byte changed at offset
  // 600 of the signed copy, and one byte appended after the signature.
  const Case cases[] = {
      {"a command that fails", "exit 3 # %1", "the signing command failed (exit status 3)"},
      {"a command that signs nothing", "true %1", "carries no signature after the signing command"},
      {"a command that changes a byte of the program",
       Signer("printf X | dd of=%1.signed bs=1 seek=600 conv=notrunc 2>/dev/null"),
       "the signing command changed more than the signature"},
      {"a command that appends after the signature", Signer("printf X >> %1.signed"),
       "certificate table is not where the file ends"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Outcome failed = Run({"bundle", "--sign", c.command, dist(), out});
    // Signing failures exit 1, while the refusals in the next test exit 2.
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_NE(failed.out.find(c.printed), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find(out + ": no bundle was made; the file there is left as it was"), std::string::npos)
        << failed.out;
    EXPECT_EQ(ScratchFolder::Read(out), before);
  }
  // No temporary file is left behind, not even a .signed copy. The cert files exist because the
  // later cases called Signer while the table was built.
  EXPECT_EQ(ScratchFolder::Tree(scratch_.path()),
            (std::vector<std::string>{"Setup.exe", "cert/", "cert/ca.crt", "cert/ca.key", "cert/signer.crt",
                                      "cert/signer.key", "dist/", "dist/README.TXT", "dist/REED.QPK", "dist/SETUP.CTL",
                                      "dist/SETUP.EXE", "dist/UNSETUP.EXE", "dist/sub/", "dist/sub/DATA.DAT"}));
}

TEST_F(QmgdistBundle, RefusesWhatItMustNotMakeOrReplace) {
  ScratchFolder::Write(scratch_ / "notes.exe", "the maker's notes");
  mkdir((scratch_ / "folder.exe").c_str(), 0755);
  ScratchFolder::Write(scratch_ / "nosetup/SETUP.CTL", "#00000000\n");
  struct Case {
    const char *what;
    std::vector<std::string> arguments;
    const char *printed;
  };
  // The case table keeps only paths. The files it refers to (nosetup, first.exe, twice) are made
  // below, before the loop runs.
  const std::vector<Case> cases = {
      {"a file that is no bundle", {dist(), scratch_ / "notes.exe"}, "notes.exe: is no bundle"},
      {"a folder", {dist(), scratch_ / "folder.exe"}, "folder.exe: is a folder"},
      {"a bundle inside the distribution", {dist(), dist() + "/Setup.exe"}, "lies inside the distribution"},
      {"a distribution without SETUP.EXE", {scratch_ / "nosetup", scratch_ / "a.exe"}, "holds no SETUP.EXE"},
      {"a bundle as SETUP.EXE", {scratch_ / "twice", scratch_ / "b.exe"}, "is a bundle already"},
      {"a command without %1", {"--sign", "signtool sign", dist(), scratch_ / "c.exe"}, "as %1"},
  };
  mkdir((scratch_ / "nosetup").c_str(), 0755);
  ScratchFolder::Write(scratch_ / "nosetup/SETUP.CTL", "#00000000\n");
  // A real bundle is made and copied in as twice/SETUP.EXE, so that case meets a program that
  // already carries a payload.
  ASSERT_EQ(Run({"bundle", dist(), scratch_ / "first.exe"}).status, 0);
  mkdir((scratch_ / "twice").c_str(), 0755);
  ScratchFolder::Write(scratch_ / "twice/SETUP.EXE", ScratchFolder::Read(scratch_ / "first.exe"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {"bundle"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    Outcome refused = Run(arguments);
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find(c.printed), std::string::npos) << refused.out;
  }
  // The refused runs must not overwrite the existing file or create any of the output files they
  // were given.
  EXPECT_EQ(ScratchFolder::Read(scratch_ / "notes.exe"), "the maker's notes");
  for (const char *made : {"a.exe", "b.exe", "c.exe", "dist/Setup.exe"})
    EXPECT_FALSE(ScratchFolder::Exists(scratch_ / made)) << made;
}

} // namespace
