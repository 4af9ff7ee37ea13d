// Installing one product in-process under Wine, against the real registry:
// the opening records of the log, registration, and the replacement of an
// installed version with its questions and its removal through the old log.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/folder_chain.h"
#include "base/setup_state.h"
#include "package/key_table.h"
#include "script/install_host_win.h"
#include "script/product_install.h"
#include "script/script_reader.h"
#include "tests/support/log_records.h"
#include "tests/support/user_interface_recorder.h"
#include "tests/support/wine_folder_link.h"
#include "tests/support/zip_builder.h"

namespace {

using Lines = std::vector<std::string>;

const char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class ProductInstall : public testing::Test {
protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "qmgp" + std::to_string(GetCurrentProcessId());
    Remove();
    CreateDirectoryA(root_.c_str(), nullptr);
    CreateDirectoryA((root_ + "\\dist").c_str(), nullptr);
    snprintf(SourceFolder, sizeof SourceFolder, "%s\\dist\\", root_.c_str());
    snprintf(InstallFolder, sizeof InstallFolder, "%s\\QMG", root_.c_str());
    BuildSharedKeyTable(SharedKeyTable);
    BuildProductKeyTable(1, ProductKeyTable);
    Package("GAME.QPK", ZipBuilder().Add("GAME.EXE", "MZ").Add("data/level.dat", "L1"), ProductKeyTable);
    DeleteEntries();
  }
  void TearDown() override {
    DeleteEntries();
    Remove();
  }
  void Remove() { system(("cmd /c rmdir /s /q \"" + root_ + "\" >nul 2>&1").c_str()); }
  static void DeleteEntries() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      return;
    for (const char *title : {"QMG Test Game", "QMG Other Test Game"}) {
      RegDeleteKeyA(key, title);
      for (int n = 2; n <= 98; n++)
        RegDeleteKeyA(key, (title + ("_" + std::to_string(n))).c_str());
    }
    RegCloseKey(key);
  }

  void Package(const std::string &name, const ZipBuilder &zip, const uint16_t *table) {
    std::ofstream(root_ + "\\dist\\" + name, std::ios::binary) << ZipBuilder::Scrambled(zip.Build(), table);
  }
  static std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string &relative) const {
    return GetFileAttributesA((root_ + "\\" + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  void Write(const std::string &relative, const std::string &text) const {
    std::ofstream(root_ + "\\" + relative, std::ios::binary) << text;
  }

  // Installs the product of a one-section script that starts "L01=" and
  // answers the questions with `answers`.
  bool Install(const std::string &section, std::vector<bool> answers = {}) {
    script_ = "L01=" + section;
    AttachScript(reinterpret_cast<const unsigned char *>(script_.data()), static_cast<uint32_t>(script_.size()));
    ScriptCursor = 4;
    ResetUserInterfaceRecord();
    AnswerQuestionsWith(answers);
    return InstallProduct(WindowsInstallHost());
  }
  static std::string Section(const std::string &version, const std::string &folder, const std::string &more = "") {
    return "Test Game\nV=" + version + "\nK=SCORES.DAT\nF=" + folder + "\nZ=GAME.QPK\n" + more;
  }
  // Every path below `relative`, folders with a trailing backslash, sorted.
  Lines Tree(const std::string &relative) const {
    Lines found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((root_ + "\\" + relative + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
      return found;
    do {
      std::string name = entry.cFileName;
      if (name == "." || name == "..")
        continue;
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        found.push_back(name);
        continue;
      }
      found.push_back(name + "\\");
      for (const std::string &below : Tree(relative + "\\" + name))
        found.push_back(name + "\\" + below);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
  }
  // A message with the scratch folder shown as "~".
  std::string Relative(std::string text) const {
    for (size_t at; (at = text.find(root_)) != std::string::npos;)
      text.replace(at, root_.size(), "~");
    return text;
  }
  // An empty scratch folder again, with the distribution SetUp makes.
  void StartAgain() {
    DeleteEntries();
    SetUp();
  }

  Lines Log(const std::string &folder) const {
    return LogRecordsOf(Read(root_ + "\\QMG\\" + folder + "\\unsetup.ctl"), root_);
  }

  static std::string Value(const std::string &entry, const char *name) {
    char data[512] = "";
    DWORD size = sizeof data;
    RegGetValueA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + "\\" + entry).c_str(), name, RRF_RT_REG_SZ,
                 nullptr, data, &size);
    return data;
  }
  Lines Messages() const { return RecordedUserInterface().messages; }

  // Adds records at the end of the installed log, where the removal walk
  // starts: what someone with write access to the product folder could do.
  void AppendToLog(const std::string &folder, const std::string &record) const {
    std::ofstream(root_ + "\\QMG\\" + folder + "\\unsetup.ctl", std::ios::binary | std::ios::app)
        << record << '\0';
  }
  static bool EntryExists(const std::string &name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + "\\" + name).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  // An entry with the values given, as an older or damaged installation
  // may have left it.
  static void CreateEntry(const std::string &name, const Lines &values = {}) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + "\\" + name).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (size_t i = 0; i + 1 < values.size(); i += 2)
      RegSetValueExA(key, values[i].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(values[i + 1].c_str()),
                     static_cast<DWORD>(values[i + 1].size() + 1));
    RegCloseKey(key);
  }
  static void DeleteEntryTree(const std::string &name) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + "\\" + name).c_str());
  }
  // The scratch folder (ANSI) joined with a name written in UTF-8.
  std::wstring Wide(const std::string &utf8Relative) const {
    wchar_t root[MAX_PATH], relative[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, root_.c_str(), -1, root, MAX_PATH);
    MultiByteToWideChar(CP_UTF8, 0, utf8Relative.c_str(), -1, relative, MAX_PATH);
    return std::wstring(root) + L"\\" + relative;
  }

  // Makes `relative` a symbolic link to the folder `target`. Windows calls
  // need a privilege; under Wine a link made on the Unix side shows as a
  // reparse point, and Unix programs can be started from here. False when
  // neither works.
  bool MakeFolderLink(const std::string &relative, const std::string &target) const {
    std::string link = root_ + "\\" + relative, to = root_ + "\\" + target;
    if (CreateSymbolicLinkA(link.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLink(link))
      return true;
    if (!RunUnix("Z:\\bin\\ln", "/bin/ln -s \"" + UnixPath(to) + "\" \"" + UnixPath(link) + "\""))
      return false;
    // The Unix process is not always waited for: look until the link shows.
    for (int i = 0; i < 250 && !IsLink(link); i++)
      Sleep(20);
    return IsLink(link);
  }
  // Wine cannot remove such a link itself, and one left behind would keep
  // its folder from ever being empty.
  void RemoveFolderLink(const std::string &relative) const {
    std::string link = root_ + "\\" + relative;
    if (!RemoveDirectoryA(link.c_str()))
      RunUnix("Z:\\bin\\rm", "/bin/rm \"" + UnixPath(link) + "\"");
    for (int i = 0; i < 250 && IsLink(link); i++)
      Sleep(20);
  }
  static std::string UnixPath(const std::string &path) {
    using ToUnix = char *(CDECL *)(const WCHAR *);
    // Through void *: the exported address has no type of its own.
    FARPROC exported = GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name");
    auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void *>(exported));
    if (!toUnix)
      return "";
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char *found = toUnix(wide);
    std::string text = found ? found : "";
    HeapFree(GetProcessHeap(), 0, found);
    return text;
  }
  static bool RunUnix(const char *program, std::string command) {
    if (UnixPath("C:\\").empty())
      return false;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      return false;
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }
  static bool IsLink(const std::string &path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }

  std::string root_, script_;
};

TEST_F(ProductInstall, FreshInstallWritesTheOpeningRecordsAndTheEntry) {
  Package("MUSIC.QPK", ZipBuilder().Add("theme.mid", "M"), SharedKeyTable);
  ASSERT_TRUE(Install(Section("1.0", "GAME")));
  EXPECT_EQ(Messages(), Lines{});
  EXPECT_EQ(RecordedUserInterface().productsShown, Lines{"Test Game"});
  EXPECT_EQ(Log("GAME"), (Lines{"ATest Game", "F~\\QMG", "F~\\QMG\\GAME", "D~\\QMG\\GAME\\unsetup.ctl",
                                "KQMG Test Game", "D~\\QMG\\GAME\\GAME.EXE", "F~\\QMG\\GAME/data",
                                "D~\\QMG\\GAME\\data\\level.dat"}));
  EXPECT_TRUE(Exists("QMG\\Music\\theme.mid")) << "shared packages unpack but stay out of the log";
  EXPECT_FALSE(Exists("QMG\\CommonUI"));
  EXPECT_EQ(Value("QMG Test Game", "DisplayName"), "QMG Test Game");
  EXPECT_EQ(Value("QMG Test Game", "UninstallString"), root_ + "\\QMG\\GAME\\unsetup.exe");
  EXPECT_EQ(Value("QMG Test Game", "Folder"), root_ + "\\QMG\\GAME");
  EXPECT_EQ(Value("QMG Test Game", "Version"), "1.0");
}

TEST_F(ProductInstall, NewerVersionAsksAndKeepsThePlayersData) {
  ASSERT_TRUE(Install(Section("1.0", "GAME", "C=GAME.QPK=OLDONLY.BIN\n")));
  Write("QMG\\GAME\\SCORES.DAT", "high scores");
  ASSERT_TRUE(Install(Section("1.1", "GAME"), {true}));
  EXPECT_EQ(Messages(), Lines{"Version 1.0 already exists in that folder.\nDo you want to replace it with version 1.1?"});
  EXPECT_EQ(Read(root_ + "\\QMG\\GAME\\SCORES.DAT"), "high scores");
  EXPECT_FALSE(Exists("QMG\\GAME\\OLDONLY.BIN"));
  EXPECT_EQ(Value("QMG Test Game", "Version"), "1.1");
  EXPECT_EQ(Value("QMG Test Game_2", "Version"), "");
}

TEST_F(ProductInstall, OlderVersionAsksAndRemovesEverything) {
  ASSERT_TRUE(Install(Section("1.9", "GAME")));
  Write("QMG\\GAME\\SCORES.DAT", "high scores");
  // As text, 1.10 sorts before 1.9: it counts as older.
  ASSERT_TRUE(Install(Section("1.10", "GAME"), {true}));
  EXPECT_EQ(Messages(), Lines{"The version you're trying to install is older than\nthe already installed version.  "
                              "Do you want to\nuninstall the previous version first?\n(All player data & records "
                              "will be lost.)"});
  EXPECT_FALSE(Exists("QMG\\GAME\\SCORES.DAT"));
  EXPECT_EQ(Value("QMG Test Game", "Version"), "1.10");
}

TEST_F(ProductInstall, DecliningLeavesTheInstalledVersionAlone) {
  ASSERT_TRUE(Install(Section("1.0", "GAME")));
  Write("QMG\\GAME\\SCORES.DAT", "high scores");
  Lines before = Log("GAME");
  // No and Cancel both answer "not Yes".
  EXPECT_FALSE(Install(Section("2.0", "GAME"), {false}));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Log("GAME"), before);
  EXPECT_EQ(Value("QMG Test Game", "Version"), "1.0");
  EXPECT_TRUE(Exists("QMG\\GAME\\SCORES.DAT"));
}

TEST_F(ProductInstall, SilentRemovals) {
  // The same version in another case: removed without asking, data included.
  ASSERT_TRUE(Install(Section("2.0A", "GAME")));
  Write("QMG\\GAME\\SCORES.DAT", "high scores");
  ASSERT_TRUE(Install(Section("2.0a", "GAME")));
  EXPECT_EQ(Messages(), Lines{});
  EXPECT_FALSE(Exists("QMG\\GAME\\SCORES.DAT"));
  EXPECT_EQ(Value("QMG Test Game", "Version"), "2.0a");

  // Moved to a new folder: the old folder is removed without asking.
  ASSERT_TRUE(Install(Section("2.0a", "MOVED")));
  EXPECT_EQ(Messages(), Lines{});
  EXPECT_FALSE(Exists("QMG\\GAME"));
  EXPECT_TRUE(Exists("QMG\\MOVED\\GAME.EXE"));
  EXPECT_EQ(Value("QMG Test Game", "Folder"), root_ + "\\QMG\\MOVED");
}

TEST_F(ProductInstall, AnEntryWhoseLogIsMissingIsReportedAndReplaced) {
  ASSERT_TRUE(Install(Section("1.0", "GAME")));
  DeleteFileA((root_ + "\\QMG\\GAME\\unsetup.ctl").c_str());
  ASSERT_TRUE(Install(Section("1.0", "GAME")));
  EXPECT_EQ(Messages(), Lines{"UNSETUP.CTL error, no uninstall info."});
  EXPECT_EQ(Value("QMG Test Game", "Version"), "1.0");
  EXPECT_EQ(Value("QMG Test Game_2", "Version"), "");
}

// Entries an older or damaged installation left: one of this version here
// that never finished and whose log is missing, one of another version
// elsewhere whose log is empty. Each is reported and deleted, in entry
// order, and the product gets one fresh entry.
TEST_F(ProductInstall, EntriesWhoseLogIsMissingOrEmptyAreEachReportedAndDeleted) {
  CreateDirectoryA((root_ + "\\old").c_str(), nullptr);
  CreateDirectoryA((root_ + "\\old\\ORPH").c_str(), nullptr);
  Write("old\\ORPH\\unsetup.ctl", "");
  CreateEntry("QMG Test Game", {"Folder", root_ + "\\QMG\\ORPH", "Version", "1.0"});
  CreateEntry("QMG Test Game_2", {"Folder", root_ + "\\old\\ORPH", "Version", "0.5"});
  ASSERT_TRUE(Install(Section("1.0", "ORPH")));
  EXPECT_EQ(Messages(), (Lines{"UNSETUP.CTL error, no uninstall info.", "UNSETUP.CTL error, no uninstall info."}));
  EXPECT_FALSE(EntryExists("QMG Test Game_2"));
  EXPECT_EQ(Value("QMG Test Game", "Folder"), root_ + "\\QMG\\ORPH");
  EXPECT_EQ(Log("ORPH")[4], "KQMG Test Game");
}

// A log its removal cannot walk to the end stays where it is; it is
// reported once, and its entry deleted, before the fresh install.
TEST_F(ProductInstall, ABrokenLogIsReportedOnceAndItsEntryDeleted) {
  struct Case {
    const char *why;
    std::function<void()> damage;
  } cases[] = {
      {"a record of an unknown kind", [&] { AppendToLog("GAME", "X" + root_ + "\\QMG\\GAME\\GAME.EXE"); }},
      {"NULs alone", [&] { Write("QMG\\GAME\\unsetup.ctl", std::string(64, '\0')); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(Install(Section("1.0", "GAME")));
    c.damage();
    ASSERT_TRUE(Install(Section("1.0", "GAME")));
    EXPECT_EQ(Messages(), Lines{"Error in UNSETUP.CTL file."});
    EXPECT_EQ(Value("QMG Test Game", "Version"), "1.0");
    EXPECT_FALSE(EntryExists("QMG Test Game_2"));
    EXPECT_EQ(Log("GAME")[4], "KQMG Test Game");
    StartAgain();
  }
}

TEST_F(ProductInstall, AnEntryLeftBehindGivesTheSecondName) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + "\\QMG Test Game").c_str(), 0, nullptr,
                            0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key); // no Folder, no Version: neither replaced nor removed
  ASSERT_TRUE(Install(Section("1.0", "GAME")));
  EXPECT_EQ(Value("QMG Test Game_2", "DisplayName"), "QMG Test Game_2");
  EXPECT_EQ(Log("GAME")[4], "KQMG Test Game_2");
}

TEST_F(ProductInstall, SectionHeadErrors) {
  struct Case {
    const char *why;
    std::string section;
    const char *message;
  } cases[] = {
      {"K before V", "Test Game\nK=SCORES.DAT\nV=1.0\nF=GAME\n",
       "Expected VERSION specification in CTL file:\nK=SCORES.DAT"},
      {"no F, then the next section", "Test Game\nV=1.0\nK=A.DAT\nL02=Another Game title\n",
       "Expected FOLDER specification in CTL file:\nL02=Another Game tit"},
      {"K after F is a command", "Test Game\nV=1.0\nF=GAME\nK=SCORES.DAT\n",
       "Unknown command in SETUP file:\nK=SCORES.DAT\n"},
      {"the word VERSION", "Test Game\nVERSION=1.0\nF=GAME\n", "Error: '=' expected at:\nERSION=1.0\nF=GAME\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(Install(c.section));
    EXPECT_EQ(Messages(), Lines{c.message});
    DeleteEntries();
  }
}

TEST_F(ProductInstall, ASectionEndingAtItsFolderLineLeavesOnlyTheOpeningRecords) {
  ASSERT_TRUE(Install("Test Game\nV=1.0\nF=GAME"));
  EXPECT_EQ(Log("GAME"), (Lines{"ATest Game", "F~\\QMG", "F~\\QMG\\GAME", "D~\\QMG\\GAME\\unsetup.ctl",
                                "KQMG Test Game"}));
}

TEST_F(ProductInstall, AFailingCommandClosesTheLogWithWhatWasDone) {
  EXPECT_FALSE(Install(Section("1.0", "GAME", "Z=MISSING.QPK\nC=GAME.QPK=NEVER.BIN\n")));
  EXPECT_EQ(Messages(), Lines{"Error unpacking MISSING.QPK"});
  Lines log = Log("GAME");
  EXPECT_EQ(log.back(), "D~\\QMG\\GAME\\data\\level.dat");
}

TEST_F(ProductInstall, AnEditedLogCannotReachBeyondTheInstallation) {
  const char warning[] = "Warning: some items were not removed.";
  struct Case {
    const char *why;
    std::string record;
    std::function<bool()> stillThere;
  } cases[] = {
      {"a file outside the product folder", "D" + root_ + "\\outside.txt", [&] { return Exists("outside.txt"); }},
      {"a file reached with ..", "D" + root_ + "\\QMG\\GAME\\..\\..\\outside.txt",
       [&] { return Exists("outside.txt"); }},
      {"a file reached with / and ..", "D" + root_ + "/QMG/GAME/../../outside.txt",
       [&] { return Exists("outside.txt"); }},
      {"another program's Uninstall entry", "KOther Program", [] { return EntryExists("Other Program"); }},
      {"a key below another entry", "KOther Program\\Part", [] { return EntryExists("Other Program\\Part"); }},
      {"an empty folder outside", "F" + root_ + "\\empty", [&] { return Exists("empty"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Write("outside.txt", "not the installer's");
    CreateDirectoryA((root_ + "\\empty").c_str(), nullptr);
    CreateEntry("Other Program\\Part");
    ASSERT_TRUE(Install(Section("1.0", "GAME")));
    AppendToLog("GAME", c.record);
    // The same version again: the installed one is removed without asking.
    ASSERT_TRUE(Install(Section("1.0", "GAME")));
    EXPECT_EQ(Messages(), Lines{warning});
    EXPECT_TRUE(c.stillThere());
    EXPECT_EQ(Value("QMG Test Game", "Version"), "1.0");
    EXPECT_EQ(Value("QMG Test Game_2", "Version"), "") << "the old entry went all the same";
    DeleteEntryTree("Other Program");
  }
}

TEST_F(ProductInstall, AnEditedLogCannotReachThroughALinkInTheProductFolder) {
  ASSERT_TRUE(Install(Section("1.0", "GAME")));
  CreateDirectoryA((root_ + "\\elsewhere").c_str(), nullptr);
  Write("elsewhere\\victim.txt", "not the installer's");
  if (!MakeFolderLink("QMG\\GAME\\link", "elsewhere"))
    GTEST_SKIP() << "no symbolic link can be made here";
  ASSERT_TRUE(Exists("QMG\\GAME\\link\\victim.txt"));
  AppendToLog("GAME", "D" + root_ + "\\QMG\\GAME\\link\\victim.txt");
  ASSERT_TRUE(Install(Section("1.0", "GAME")));
  EXPECT_EQ(Messages(), Lines{"Warning: some items were not removed."});
  EXPECT_TRUE(Exists("elsewhere\\victim.txt"));
  RemoveFolderLink("QMG\\GAME\\link");
  EXPECT_FALSE(IsLink(root_ + "\\QMG\\GAME\\link"));
}

// Unix symbolic links to a folder outside, planted where the install will
// make or enter something: the product folder, a package's subfolder, the
// log's name, a C destination, a shared package's folder and the install
// folder itself. Wine shows them as reparse points, as Windows shows a
// junction. Nothing is made or changed where they lead, and each failure
// is the one already reported there. (Links to files Wine follows; those
// cases are tested natively.)
TEST_F(ProductInstall, NothingIsWrittenThroughALinkPlantedBeforeTheInstall) {
  Package("MUSIC.QPK", ZipBuilder().Add("theme.mid", "M"), SharedKeyTable);
  Write("dist\\DEFAULT.CFG", "defaults");
  const std::string more = "C=DEFAULT.CFG=GAME.CFG\n";
  struct Case {
    const char *link;
    const char *madeFirst; // a real folder the link goes in, "" for none
    bool completes;
    Lines messages;
  } cases[] = {
      {"QMG\\GAME", "QMG", false, {"Error creating folder:\n~\\QMG\\GAME"}},
      {"QMG\\GAME\\data", "QMG\\GAME", false, {"Error unpacking GAME.QPK"}},
      {"QMG\\GAME\\unsetup.ctl", "QMG\\GAME", false, {"Error creating file:\n~\\QMG\\GAME\\unsetup.ctl"}},
      {"QMG\\GAME\\GAME.CFG", "QMG\\GAME", true, {}},
      {"QMG\\Music", "QMG", true, {}},
      {"QMG", "", false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.link);
    CreateDirectoryA((root_ + "\\outside").c_str(), nullptr);
    Write("outside\\victim.txt", "not the installer's");
    if (c.madeFirst[0]) {
      ASSERT_EQ(SHCreateDirectoryExA(nullptr, (root_ + "\\" + c.madeFirst).c_str(), nullptr), ERROR_SUCCESS);
    }
    if (!MakeFolderLink(c.link, "outside"))
      GTEST_SKIP() << "no symbolic link can be made here";
    EXPECT_EQ(Install(Section("1.0", "GAME", more)), c.completes);
    Lines messages;
    for (const std::string &message : Messages())
      messages.push_back(Relative(message));
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(Tree("outside"), Lines{"victim.txt"});
    EXPECT_EQ(Read(root_ + "\\outside\\victim.txt"), "not the installer's");
    RemoveFolderLink(c.link);
    ASSERT_FALSE(IsLink(root_ + "\\" + c.link));
    StartAgain();
    Package("MUSIC.QPK", ZipBuilder().Add("theme.mid", "M"), SharedKeyTable);
    Write("dist\\DEFAULT.CFG", "defaults");
  }
}

// A link swapped in for a folder of an installed product before it is
// replaced: the removal through the old log deletes nothing where it
// leads, and the new install writes nothing there.
TEST_F(ProductInstall, NothingIsRemovedOrWrittenThroughALinkSwappedInBeforeAnUpgrade) {
  for (const char *swapped : {"QMG\\GAME\\data", "QMG\\GAME"}) {
    SCOPED_TRACE(swapped);
    ASSERT_TRUE(Install(Section("1.0", "GAME")));
    // What was installed moves away, and a folder with the same names
    // outside takes its place through the link.
    ASSERT_TRUE(MoveFileA((root_ + "\\" + swapped).c_str(), (root_ + "\\outside").c_str()));
    if (!MakeFolderLink(swapped, "outside"))
      GTEST_SKIP() << "no symbolic link can be made here";
    Lines before = Tree("outside");
    Install(Section("1.1", "GAME"), {true});
    EXPECT_EQ(Tree("outside"), before);
    RemoveFolderLink(swapped);
    StartAgain();
  }
}

TEST_F(ProductInstall, ReadOnlyFilesGoWhateverTheirNamesAndFoldersAlreadyGoneAreNoFailure) {
  ZipMember utf8Name, asciiName;
  utf8Name.name = "caf\xC3\xA9.txt";
  utf8Name.flags = 0x0800;
  asciiName.name = "plain.txt";
  utf8Name.data = asciiName.data = "read only";
  utf8Name.externalAttributes = asciiName.externalAttributes = 0x21;
  Package("READONLY.QPK", ZipBuilder().Add(utf8Name).Add(asciiName), ProductKeyTable);
  ASSERT_TRUE(Install(Section("1.0", "GAME", "Z=READONLY.QPK\n")));
  DWORD attributes = GetFileAttributesW(Wide("QMG\\GAME\\caf\xC3\xA9.txt").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(GetFileAttributesA((root_ + "\\QMG\\GAME\\plain.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  // The player removed a folder of the installation by hand.
  system(("cmd /c rmdir /s /q \"" + root_ + "\\QMG\\GAME\\data\" >nul 2>&1").c_str());
  ASSERT_FALSE(Exists("QMG\\GAME\\data"));

  ASSERT_TRUE(Install(Section("1.0", "GAME")));
  EXPECT_EQ(Messages(), Lines{});
  EXPECT_EQ(GetFileAttributesW(Wide("QMG\\GAME\\caf\xC3\xA9.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(Exists("QMG\\GAME\\plain.txt"));
  EXPECT_TRUE(Exists("QMG\\GAME\\data\\level.dat")) << "the new installation made it again";
}

// A drive's root as the install folder, as the player may type it: the
// product folder is the root, a backslash and the F name (C:\\NAME, which
// the file system reads as C:\NAME), so written in the log and the entry.
// D lines delete in the destination and beside it inside the product
// folder, never beside the product folder, in the root. A link planted in
// the root is refused as anywhere else. Everything is made under names of
// this process and taken away again.
class DriveRootInstall : public ProductInstall {
protected:
  void SetUp() override {
    ProductInstall::SetUp();
    name_ = "qmgroot" + std::to_string(GetCurrentProcessId());
    strcpy(InstallFolder, "C:\\");
    TearDownRoot();
  }
  void TearDown() override {
    TearDownRoot();
    ProductInstall::TearDown();
  }
  // C:\ followed by `suffix`: every name this test makes in the root
  // starts with name_.
  std::string InRoot(const std::string &suffix) const { return "C:\\" + name_ + suffix; }
  void TearDownRoot() const {
    for (const char *linked : {"LINKED", "\\data"})
      if (wine_folder_link::IsLink(InRoot(linked)))
        wine_folder_link::Remove(InRoot(linked));
    for (const char *folder : {"", "TWO", "LINKED"})
      system(("cmd /c rmdir /s /q \"" + InRoot(folder) + "\" >nul 2>&1").c_str());
    DeleteFileA(InRoot("TWOKEEP.CFG").c_str());
  }
  static void Put(const std::string &path) { std::ofstream(path, std::ios::binary) << "there"; }
  static bool Present(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::string name_;
};

TEST_F(DriveRootInstall, ProductsGoIntoTheRootWithTheirPathsAsFormed) {
  ASSERT_TRUE(Install(Section("1.0", name_)));
  EXPECT_EQ(Messages(), Lines{});
  const std::string folder = "C:\\\\" + name_;
  EXPECT_EQ(LogRecordsOf(Read(InRoot("\\unsetup.ctl"))),
            (Lines{"ATest Game", "FC:\\", "F" + folder, "D" + folder + "\\unsetup.ctl", "KQMG Test Game",
                   "D" + folder + "\\GAME.EXE", "F" + folder + "/data", "D" + folder + "\\data\\level.dat"}));
  EXPECT_EQ(Value("QMG Test Game", "Folder"), folder);
  EXPECT_EQ(Value("QMG Test Game", "UninstallString"), folder + "\\unsetup.exe");
  EXPECT_TRUE(Present(InRoot("\\data\\level.dat")));

  // A newer version replaces it through its log, keeping the player's data.
  Put(InRoot("\\SCORES.DAT"));
  ASSERT_TRUE(Install(Section("1.1", name_), {true}));
  EXPECT_EQ(Messages(),
            Lines{"Version 1.0 already exists in that folder.\nDo you want to replace it with version 1.1?"});
  EXPECT_TRUE(Present(InRoot("\\SCORES.DAT")));
  EXPECT_EQ(Value("QMG Test Game", "Version"), "1.1");
  EXPECT_FALSE(EntryExists("QMG Test Game_2"));

  CreateDirectoryA(InRoot("TWO").c_str(), nullptr);
  CreateDirectoryA(InRoot("TWO\\SUB").c_str(), nullptr);
  for (const char *file : {"TWO\\OLD.CFG", "TWO\\SUB\\OLD.CFG", "TWO\\SUBOLD.CFG", "TWO\\KEPT.CFG", "TWOKEEP.CFG"})
    Put(InRoot(file));
  ASSERT_TRUE(
      Install("Other Test Game\nV=1.0\nF=" + name_ + "TWO\nD=\\OLD.CFG\nD=KEEP.CFG\nF=SUB\nD=\\OLD.CFG\nD=OLD.CFG\n"));
  EXPECT_EQ(Messages(), Lines{});
  EXPECT_FALSE(Present(InRoot("TWO\\OLD.CFG")));
  EXPECT_FALSE(Present(InRoot("TWO\\SUB\\OLD.CFG")));
  EXPECT_FALSE(Present(InRoot("TWO\\SUBOLD.CFG")));
  EXPECT_TRUE(Present(InRoot("TWO\\KEPT.CFG")));
  EXPECT_TRUE(Present(InRoot("TWOKEEP.CFG"))) << "beside the product folder: not the product's";
  EXPECT_EQ(Value("QMG Other Test Game", "Folder"), folder + "TWO");
}

TEST_F(DriveRootInstall, ALinkPlantedInTheRootIsRefused) {
  struct Case {
    const char *link;    // in the root, after the process's name
    const char *product; // F name
    std::string message;
  } cases[] = {
      {"LINKED", "LINKED", "Error creating folder:\nC:\\\\" + name_ + "LINKED"},
      {"\\data", "", "Error unpacking GAME.QPK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.link);
    CreateDirectoryA((root_ + "\\outside").c_str(), nullptr);
    Write("outside\\victim.txt", "not the installer's");
    CreateDirectoryA(InRoot("").c_str(), nullptr);
    if (!wine_folder_link::Plant(InRoot(c.link), root_ + "\\outside"))
      GTEST_SKIP() << "no symbolic link can be made here";
    EXPECT_FALSE(Install(Section("1.0", name_ + c.product)));
    EXPECT_EQ(Messages(), Lines{c.message});
    EXPECT_EQ(Tree("outside"), Lines{"victim.txt"});
    TearDownRoot();
    StartAgain();
  }
}

} // namespace
