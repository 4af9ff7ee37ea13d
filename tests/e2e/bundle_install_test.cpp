// The sample distribution as one file for downloads, a bundle, run by a
// player as SETUP.EXE from a folder of downloads: it installs and is
// removed exactly as its folder form is; it reads nothing of the folder it
// lies in, whatever others put there; a copy cut short or with a byte
// changed is refused with one message before anything is made; a signed
// bundle installs the signed uninstaller it carries.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "e2e_support.h"
#include "installation.h"
#include "resources/resource_ids.h"
#include "tests/support/bmp_builder.h"

namespace e2e {
namespace {

const char DamagedMessage[] = "This installer is damaged or incomplete. Please download it again.";
const char *const SampleTitles[] = {"Heron Hop", "Lily Links", "Reed Runner"};
const char *const EntryTexts[] = {"DisplayName", "UninstallString", "Folder",          "Version",
                                  "Publisher",   "DisplayVersion",  "InstallLocation", "DisplayIcon"};
const char *const EntryNumbers[] = {"NoModify", "NoRepair", "EstimatedSize", "InstallFinished"};

std::string SampleBundlePath() { return setup_driver::ToWindowsPath(QMG_SAMPLE_DISTRIBUTION) + ".exe"; }

// What an installation left on the machine: every file below the install
// folder with its bytes (folders end in "\"), the products' logs, their
// Uninstall entries and the shortcuts in the group.
struct Survey {
  std::map<std::string, std::string> files;
  std::map<std::string, std::vector<std::string>> logs;
  std::map<std::string, std::string> entries;
  std::map<std::string, std::string> shortcuts;
};

Survey SurveyOf(const std::string &installFolder) {
  Survey survey;
  std::set<std::string> found;
  setup_driver::ListTree(installFolder, found);
  for (const std::string &path : found)
    survey.files[path] = path.back() == '\\' ? "" : ReadFileBytes(path);
  for (const std::string &entry : EntriesNamed("QMG ")) {
    for (const char *name : EntryTexts)
      survey.entries[entry + " " + name] = setup_driver::UninstallValue(entry, name);
    for (const char *name : EntryNumbers)
      survey.entries[entry + " " + name] = setup_driver::UninstallNumber(entry, name);
    std::string folder = setup_driver::UninstallValue(entry, "Folder");
    survey.logs[entry] = setup_driver::ReadUninstallLog(folder + "\\unsetup.ctl");
  }
  std::set<std::string> group;
  setup_driver::ListTree(setup_driver::ProgramsGroup(), group);
  for (const std::string &path : group) {
    setup_driver::Shortcut shortcut;
    if (setup_driver::ReadShortcut(path, shortcut))
      survey.shortcuts[path] = shortcut.target + " in " + shortcut.folder + ": " + shortcut.description;
  }
  return survey;
}

void ExpectSame(const Survey &folderForm, const Survey &bundle) {
  EXPECT_EQ(bundle.files.size(), folderForm.files.size());
  for (const auto &file : folderForm.files) {
    auto other = bundle.files.find(file.first);
    if (other == bundle.files.end())
      ADD_FAILURE() << "the bundle did not make " << file.first;
    else
      EXPECT_TRUE(other->second == file.second) << file.first << " differs";
  }
  for (const auto &file : bundle.files)
    EXPECT_TRUE(folderForm.files.count(file.first)) << "only the bundle made " << file.first;
  EXPECT_EQ(bundle.logs, folderForm.logs);
  EXPECT_EQ(bundle.entries, folderForm.entries);
  EXPECT_EQ(bundle.shortcuts, folderForm.shortcuts);
}

class SampleBundle : public testing::Test {
protected:
  void SetUp() override {
    CoInitialize(nullptr);
    DeleteSampleEntries();
    RemoveTree(setup_driver::ProgramsGroup());
    installFolder_ = FreshScratchFolder("bundle-install") + "\\Games";
    downloads_ = FreshScratchFolder("downloads");
  }
  void TearDown() override {
    DeleteSampleEntries();
    RemoveTree(setup_driver::ProgramsGroup());
  }

  // The bundle `from`, saved into the downloads folder as a player's
  // browser saves it.
  std::string Download(const std::string &from, const std::string &name = "QuillmarshSetup.exe") {
    std::string saved = downloads_ + "\\" + name;
    EXPECT_TRUE(CopyFileA(from.c_str(), saved.c_str(), FALSE)) << from;
    return saved;
  }

  // Runs `setupExe`, checks that it offers the sample's products, installs
  // them all into the install folder and returns the messages shown on the
  // way to the Finished dialog.
  std::vector<std::string> InstallEverything(const std::string &setupExe) {
    SetupProcess setup(setupExe);
    Shown dialog = setup.Next();
    EXPECT_TRUE(IsMainDialog(dialog));
    if (dialog.kind != Shown::MainDialog)
      return {Describe(dialog)};
    EXPECT_EQ(setup.Products(dialog.window),
              AllSelected(std::vector<std::string>(std::begin(SampleTitles), std::end(SampleTitles))));
    setup.SetFolder(dialog.window, installFolder_);
    setup.Press(dialog.window, IDC_INSTALL);
    std::vector<std::string> messages;
    for (;;) {
      Shown next = setup.Next(true);
      if (next.kind == Shown::OtherDialog && next.caption == "Finished") {
        setup.Answer(next.window);
        break;
      }
      if (next.kind == Shown::Exit)
        return {Describe(next)};
      messages.push_back(Describe(next));
      setup.Answer(next.window);
    }
    EXPECT_TRUE(IsExit(setup.Next(), 0));
    return messages;
  }

  // Removes every sample product as the list of installed programs does,
  // and returns what is left below the install folder.
  std::set<std::string> RemoveEverything() {
    for (const char *title : SampleTitles) {
      std::string command = setup_driver::UninstallValue(std::string("QMG ") + title, "UninstallString");
      SetupProcess program(setup_driver::CommandLine{command, setup_driver::UninstallCaption});
      for (Shown next = program.Next(); next.kind != Shown::Exit; next = program.Next()) {
        if (GetDlgItem(next.window, IDYES)) {
          program.Press(next.window, IDYES);
          program.WaitUntilHidden(next.window, "Yes");
        } else {
          program.Answer(next.window);
        }
      }
      EXPECT_TRUE(setup_driver::WaitForUninstallerRemoval(command, 10000)) << command;
    }
    EXPECT_EQ(EntriesNamed("QMG "), std::vector<std::string>{});
    std::set<std::string> left;
    setup_driver::ListTree(installFolder_, left);
    return left;
  }

  // The run of a bundle that must be refused: the one message, exit 0.
  void ExpectRefused(const std::string &bundle, const char *screenshot = nullptr) {
    SetupProcess setup(bundle);
    Shown box = setup.Next();
    ASSERT_TRUE(IsMessage(box, DamagedMessage));
    EXPECT_EQ(box.caption, "Setup");
    if (screenshot) {
      setup.Settle();
      setup_driver::SavePng(setup_driver::CaptureScreen(), std::string(QMG_SCREENSHOT_DIR) + "/" + screenshot);
    }
    setup.Answer(box.window);
    EXPECT_TRUE(IsExit(setup.Next(), 0));
  }

  std::string installFolder_, downloads_;
};

TEST_F(SampleBundle, InstallsAndIsRemovedAsItsFolderIs) {
  Distribution folderForm;
  folderForm.CopyFrom(setup_driver::ToWindowsPath(QMG_SAMPLE_DISTRIBUTION));
  EXPECT_EQ(InstallEverything(folderForm.SetupExe()), std::vector<std::string>{});
  const Survey installed = SurveyOf(installFolder_);
  const std::set<std::string> left = RemoveEverything();

  EXPECT_EQ(InstallEverything(Download(SampleBundlePath())), std::vector<std::string>{});
  ExpectSame(installed, SurveyOf(installFolder_));
  EXPECT_EQ(RemoveEverything(), left);
}

// Files of the same names as the bundle's, planted in the folder it is run
// from: a script offering another product, packages, copied files, a
// picture, DLLs. The bundle offers, installs and paints only what it
// carries, and loads none of the DLLs.
TEST_F(SampleBundle, ReadsNothingOfTheFolderItLiesIn) {
  Distribution planted;
  planted.WriteStampedScript(std::string(ScriptHeader) +
                             "L01=Planted Game\r\nV=6.6\r\nF=PLANTED\r\nC=UNSETUP.EXE=unsetup.exe\r\n"
                             "C=README.TXT=README.TXT\r\nZ=PLANTED.QPK\r\n");
  planted.AddPackages({"PLANTED.QPK", "REEDRUN.QPK", "LILYLINK.QPK", "MUSIC.QPK", "UNSETUP.EXE"});
  for (const char *copied : {"README.TXT", "LILYLINK.CFG"})
    std::ofstream(planted.PathOf(copied), std::ios::binary) << "planted beside the bundle";
  // A picture of one colour that the sample's never shows.
  const uint32_t plantedColour = 0xFF00FF;
  std::vector<uint8_t> picture =
      BuildBmp(BmpSpec(64, 64, 24), {}, [&](int x, int y) { return x == 0 && y == 0 ? 0 : plantedColour; });
  std::ofstream(planted.PathOf("SETUPBK.QBK"), std::ios::binary)
      .write(reinterpret_cast<const char *>(picture.data()), static_cast<std::streamsize>(picture.size()));
  const std::string planter = setup_driver::ToWindowsPath(QMG_PLANTED_DLL);
  for (const char *name : {"dwmapi.dll", "uxtheme.dll", "version.dll", "propsys.dll", "winmm.dll"})
    ASSERT_TRUE(CopyFileA(planter.c_str(), planted.PathOf(name).c_str(), FALSE)) << name;
  const std::string bundle = planted.PathOf("QuillmarshSetup.exe");
  ASSERT_TRUE(CopyFileA(SampleBundlePath().c_str(), bundle.c_str(), FALSE));

  {
    SetupProcess setup(bundle);
    Shown dialog = setup.Next();
    ASSERT_TRUE(IsMainDialog(dialog));
    EXPECT_EQ(setup.Products(dialog.window),
              AllSelected(std::vector<std::string>(std::begin(SampleTitles), std::end(SampleTitles))));
    setup.Settle();
    const setup_driver::Image screen = setup_driver::CaptureScreen();
    setup_driver::SavePng(screen, std::string(QMG_SCREENSHOT_DIR) + "/bundle-main-dialog.png");
    const RECT whole = setup_driver::WindowRect(dialog.window);
    long plantedPixels = 0;
    for (int y = std::max<int>(whole.top, 0); y < std::min<int>(whole.bottom, screen.height); y++)
      for (int x = std::max<int>(whole.left, 0); x < std::min<int>(whole.right, screen.width); x++) {
        const uint8_t *p = screen.Pixel(x, y);
        plantedPixels += (static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]) == plantedColour;
      }
    EXPECT_EQ(plantedPixels, 0) << "the planted picture is painted; see bundle-main-dialog.png";
    setup.Press(dialog.window, IDCANCEL);
    EXPECT_TRUE(IsExit(setup.Next(true), 0));
  }

  EXPECT_EQ(InstallEverything(bundle), std::vector<std::string>{});
  const std::string sample = setup_driver::ToWindowsPath(QMG_SAMPLE_DISTRIBUTION);
  for (const char *folder : {"HERONHOP", "LILYLINK", "REEDRUN"}) {
    const std::string product = installFolder_ + "\\" + folder;
    EXPECT_EQ(ReadFileBytes(product + "\\unsetup.exe"), ReadFileBytes(sample + "\\UNSETUP.EXE")) << folder;
  }
  EXPECT_EQ(ReadFileBytes(installFolder_ + "\\LILYLINK\\LILYLINK.CFG"), ReadFileBytes(sample + "\\LILYLINK.CFG"));
  EXPECT_EQ(ReadFileBytes(installFolder_ + "\\REEDRUN\\README.TXT"), ReadFileBytes(sample + "\\README.TXT"));
  EXPECT_EQ(GetFileAttributesA((installFolder_ + "\\PLANTED").c_str()), INVALID_FILE_ATTRIBUTES);
  WIN32_FIND_DATAA found;
  HANDLE markers = FindFirstFileA(planted.PathOf("*.loaded").c_str(), &found);
  EXPECT_EQ(markers, INVALID_HANDLE_VALUE) << "a planted DLL was loaded: " << found.cFileName;
  if (markers != INVALID_HANDLE_VALUE)
    FindClose(markers);
}

// Downloads cut short or changed on the way: each shows the one message,
// ends with exit code 0, and makes nothing: no folder, no entry, no
// shortcut, no remembered folder, nothing beside it.
TEST_F(SampleBundle, RefusesADamagedDownloadAndMakesNothing) {
  const std::string good = ReadFileBytes(SampleBundlePath());
  const std::string quill("Q\0u\0i\0l\0l\0", 10); // in UTF-16, as resources hold texts
  const size_t versionText = good.find(quill);
  ASSERT_NE(versionText, std::string::npos);
  const size_t script = good.rfind("L01=");
  struct Case {
    const char *what;
    std::string bytes;
  };
  auto flipped = [&](size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  const Case cases[] = {
      {"cut short in its payload", good.substr(0, good.size() - 200000)},
      {"cut short by one byte", good.substr(0, good.size() - 1)},
      {"a byte changed in the script it carries", flipped(script)},
      {"a byte changed in the payload's trailer", flipped(good.size() - 20)},
      {"a byte changed in the program's own resources", flipped(versionText)},
  };
  RememberFolder("C:\\Remembered");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bundle = downloads_ + "\\QuillmarshSetup.exe";
    std::ofstream(bundle, std::ios::binary | std::ios::trunc)
        .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    ASSERT_NO_FATAL_FAILURE(ExpectRefused(bundle, &c == cases ? "bundle-damaged.png" : nullptr));
    std::set<std::string> beside;
    setup_driver::ListTree(downloads_, beside);
    EXPECT_EQ(beside, std::set<std::string>{bundle});
    EXPECT_EQ(GetFileAttributesA(installFolder_.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(EntriesNamed("QMG "), std::vector<std::string>{});
    EXPECT_EQ(GetFileAttributesA(setup_driver::ProgramsGroup().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(RememberedFolder(), std::optional<std::string>("C:\\Remembered"));
  }
  ForgetRememberedFolder();
}

// The size of the certificate table a program's security directory names.
uint32_t CertificateTableSize(const std::string &program) {
  if (program.size() < 64)
    return 0;
  auto u32 = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0 && at + i < program.size(); i--)
      value = value << 8 | static_cast<uint8_t>(program[at + i]);
    return value;
  };
  size_t optional = u32(0x3C) + 24;
  bool wide = optional + 2 <= program.size() && program[optional] == 0x0B && program[optional + 1] == 0x02;
  return u32(optional + (wide ? 112 : 96) + 8 * 4 + 4);
}

// The signed bundle installs; the uninstaller it puts in each product
// folder is the signed UNSETUP.EXE that verified against the test
// authority when the bundle was made (tools/make-sample.sh --sign), and
// removes its product.
TEST_F(SampleBundle, ASignedBundleInstallsItsSignedUninstaller) {
  const std::string signedSample = setup_driver::ToWindowsPath(QMG_SIGNED_SAMPLE);
  const std::string bundle = Download(signedSample + ".exe");
  EXPECT_GT(CertificateTableSize(ReadFileBytes(bundle)), 0u);
  EXPECT_EQ(InstallEverything(bundle), std::vector<std::string>{});
  const std::string verified = ReadFileBytes(signedSample + "\\UNSETUP.EXE");
  EXPECT_GT(CertificateTableSize(verified), 0u);
  for (const char *folder : {"HERONHOP", "LILYLINK", "REEDRUN"})
    EXPECT_TRUE(ReadFileBytes(installFolder_ + "\\" + folder + "\\unsetup.exe") == verified) << folder;
  std::set<std::string> left = RemoveEverything();
  for (const std::string &path : left)
    EXPECT_TRUE(path.find("\\Music\\") != std::string::npos || path.find("\\CommonUI\\") != std::string::npos) << path;
}

} // namespace
} // namespace e2e
