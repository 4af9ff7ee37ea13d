// qmgdist.exe check predicts what the player meets: broken scripts over the
// sample distribution, installed by SETUP.EXE, show the very messages that
// check says SETUP.EXE shows, at the lines it names, and no others. What
// check says of the lines SETUP.EXE reads past or does not reach is said
// with a condition after the message, and is not among them.
#include <windows.h>

#include <algorithm>

#include "e2e_support.h"
#include "installation.h"
#include "resources/resource_ids.h"

namespace e2e {
namespace {

struct PredictionCase {
  const char *what;
  const char *body;               // the script after its header line
  std::vector<std::string> shown; // "LINE: message", lines joined by a blank, in script order
};

const PredictionCase PredictionCases[] = {
    {"an unknown command letter",
     "L01=Reed Runner\r\nV=1.0\r\nF=REEDRUN\r\nC=UNSETUP.EXE=unsetup.exe\r\nQ=what\r\nZ=REEDRUN.QPK\r\n",
     {"6: Unknown command in SETUP file: Q=what Z=REEDRUN.QP"}},
    {"a package made with another product's key",
     "L01=Reed Runner\r\nV=1.0\r\nF=REEDRUN\r\nC=UNSETUP.EXE=unsetup.exe\r\nZ=LILYLINK.QPK\r\n",
     {"6: Error unpacking LILYLINK.QPK"}},
    {"a section without its version",
     "L01=Reed Runner\r\nF=REEDRUN\r\nC=UNSETUP.EXE=unsetup.exe\r\nZ=REEDRUN.QPK\r\n",
     {"3: Expected VERSION specification in CTL file: F=REEDRUN"}},
    {"a K line where V belongs, and the right lines after it",
     "L01=Reed Runner\r\nK=SCORES.DAT\r\nV=1.0\r\nF=REEDRUN\r\nC=UNSETUP.EXE=unsetup.exe\r\nZ=REEDRUN.QPK\r\n",
     {"3: Expected VERSION specification in CTL file: K=SCORES.DAT"}},
    {"ELSE written out, after a condition that holds and after one that fails",
     "L01=Reed Runner\r\nV=1.0\r\nF=REEDRUN\r\nC=UNSETUP.EXE=unsetup.exe\r\nZ=REEDRUN.QPK\r\n"
     "C=README.TXT=BEFORE.TXT\r\nI=BEFORE.TXT\r\n  C=README.TXT=THEN1.TXT\r\nELSE C=README.TXT=ELSE1.TXT\r\n"
     "C=README.TXT=AFTER1.TXT\r\nC=README.TXT=AFTER2.TXT\r\n"
     "L02=Lily Links\r\nV=2.1\r\nF=LILYLINK\r\nC=UNSETUP.EXE=unsetup.exe\r\nZ=LILYLINK.QPK\r\n"
     "I=BEFORE.TXT\r\n  C=README.TXT=THEN1.TXT\r\nELSE C=README.TXT=ELSE1.TXT\r\nC=README.TXT=AFTER1.TXT\r\n",
     {"20: Unknown command in SETUP file: LSE C=README.TXT=ELS"}},
    {"in nested blocks, an E part and a then-part SETUP.EXE drops, and a mistake it meets",
     "L01=Reed Runner\r\nV=1.0\r\nF=REEDRUN\r\nC=UNSETUP.EXE=unsetup.exe\r\nZ=REEDRUN.QPK\r\n"
     "C=README.TXT=BEFORE.TXT\r\nI=BEFORE.TXT\r\n{\r\n  I=BEFORE.TXT\r\n  {\r\n    C=README.TXT=IN.TXT\r\n  }\r\n"
     "  E X=SKIPPED\r\n  I=MISSING.TXT\r\n    X=DROPPED\r\n}\r\nQ=what\r\n",
     {"18: Unknown command in SETUP file: Q=what "}},
};

// Each run of line breaks as one blank, as check prints a message.
std::string OneLine(const std::string &text) {
  std::string line;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\r' && text[i] != '\n')
      line += text[i];
    else if (i == 0 || (text[i - 1] != '\r' && text[i - 1] != '\n'))
      line += ' ';
  }
  return line;
}

class CheckPrediction : public testing::Test {
protected:
  void SetUp() override {
    DeleteSampleEntries();
    RemoveTree(setup_driver::ProgramsGroup());
  }
  void TearDown() override {
    DeleteSampleEntries();
    RemoveTree(setup_driver::ProgramsGroup());
  }

  // Installs every offered product and returns the messages shown.
  static std::vector<std::string> Install(const Distribution &distribution, const std::string &installFolder) {
    SetupProcess setup(distribution.SetupExe());
    Shown dialog = setup.Next();
    EXPECT_TRUE(IsMainDialog(dialog));
    if (dialog.kind != Shown::MainDialog)
      return {};
    setup.SetFolder(dialog.window, installFolder);
    setup.Press(dialog.window, IDC_INSTALL);
    std::vector<std::string> messages;
    for (Shown next = setup.Next(true); next.kind != Shown::Exit; next = setup.Next(true)) {
      if (next.kind == Shown::MessageBox)
        messages.push_back(next.text);
      setup.Answer(next.window);
    }
    return messages;
  }
};

// "LINE: message" of every line check prints as `SETUP.EXE shows "..."`
// with nothing after the closing quote: what the player sees now.
std::vector<std::string> ShownByCheck(const std::string &printed) {
  const std::string script = "SETUP.CTL:", shows = ": error: SETUP.EXE shows \"";
  std::vector<std::string> shown;
  size_t start = 0;
  for (size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = printed.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    size_t at = line.find(script), message = line.find(shows);
    if (at == std::string::npos || message == std::string::npos || line.back() != '"')
      continue;
    at += script.size();
    shown.push_back(line.substr(at, line.find(':', at) - at) + ": " +
                    line.substr(message + shows.size(), line.size() - 1 - message - shows.size()));
  }
  return shown;
}

TEST_F(CheckPrediction, CheckSaysWhatThePlayerSeesAndNothingElse) {
  for (const PredictionCase &c : PredictionCases) {
    SCOPED_TRACE(c.what);
    Distribution distribution;
    distribution.CopyFrom(setup_driver::ToWindowsPath(QMG_SAMPLE_DISTRIBUTION));
    distribution.WriteStampedScript(std::string(ScriptHeader) + c.body);

    std::string checked;
    DWORD status = RunProgram(setup_driver::ToWindowsPath(QMG_QMGDIST_EXE), "check \"" + distribution.Folder() + "\"",
                              distribution.Folder() + ".check.log", checked);
    DeleteFileA((distribution.Folder() + ".check.log").c_str());
    EXPECT_EQ(status, 1u) << checked;
    EXPECT_EQ(ShownByCheck(checked), c.shown) << "printed:\n" << checked;

    std::vector<std::string> expected;
    for (const std::string &shown : c.shown)
      expected.push_back(shown.substr(shown.find(": ") + 2));
    std::vector<std::string> seen;
    for (const std::string &message : Install(distribution, FreshScratchFolder("check-prediction") + "\\Games"))
      seen.push_back(OneLine(message));
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
    DeleteSampleEntries();
  }
}

} // namespace
} // namespace e2e
