// A section or package line without its '=': SETUP shows where the script
// went wrong and ends without its dialog and without the completion notice.
// Met while products install, the same mistake stops only its product: the
// run goes on to the next one and ends with the completion notice.
#include <windows.h>

#include "e2e_support.h"
#include "package/key_table.h"
#include "resources/resource_ids.h"
#include "tests/support/large_package.h"

namespace e2e {
namespace {

const char Expected[] = "Error: '=' expected at:\n";

struct MalformedCase {
  const char *what;
  const char *body;    // the script after its header line
  const char *excerpt; // up to 20 characters from where the '=' belonged
};

const MalformedCase MalformedCases[] = {
    {"blank before the '=' of a product line",
     "L01 =Reed Runner\r\nV=1.0\r\nF=REEDRUN\r\nZ=REED.QPK\r\n", " =Reed Runner\r\nV=1.0"},
    {"blank before the '=' of a package line", "L01=Reed Runner\r\nV=1.0\r\nZ =REED.QPK\r\n",
     " =REED.QPK\r\n"},
    {"package line of a later section, after an offerable one",
     "L01=Reed Runner\r\nZ=REED.QPK\r\nL02=Lily Links\r\nZx=LILY.QPK\r\nL03=Marsh Mahjong\r\nZ=MAHJ.QPK\r\n",
     "x=LILY.QPK\r\nL03=Mars"},
    {"product line without '=' at all", "L02Lily Links\r\nZ=LILY.QPK\r\n", "Lily Links\r\nZ=LILY.Q"},
    {"product line cut off at the end of the script", "L01=Reed Runner\r\nZ=REED.QPK\r\nL02", ""},
};

TEST(ScriptError, MissingEqualsSignIsShownWithItsPlaceAndEndsSetup) {
  for (const MalformedCase &c : MalformedCases) {
    SCOPED_TRACE(c.what);
    Distribution distribution;
    distribution.AddPackages({"REED.QPK", "LILY.QPK", "MAHJ.QPK"});
    distribution.WriteStampedScript(std::string(ScriptHeader) + c.body);
    SetupProcess setup(distribution.SetupExe());
    ASSERT_NO_FATAL_FAILURE(ExpectLastMessage(setup, std::string(Expected) + c.excerpt));
  }
}

TEST(ScriptError, AMissingEqualsSignDuringTheRunStopsOnlyItsProduct) {
  Distribution distribution;
  distribution.AddPackages({"ALPHA.QPK"});
  uint16_t key[KeyTableWordCount];
  BuildProductKeyTable(2, key);
  ASSERT_TRUE(LargePackageWriter::Write(distribution.PathOf("BETA.QPK"), key, 1, 1000));
  const std::string body = "L01=Alpha Game\r\nV =1.0\r\nF=ALPHA\r\nZ=ALPHA.QPK\r\n"
                           "L02=Beta Game\r\nV=1.0\r\nF=BETA\r\nZ=BETA.QPK\r\n";
  distribution.WriteStampedScript(std::string(ScriptHeader) + body);
  const std::string installFolder = FreshScratchFolder("run-error") + "\\Games";

  SetupProcess setup(distribution.SetupExe());
  Shown dialog = setup.Next();
  ASSERT_TRUE(IsMainDialog(dialog));
  setup.SetFolder(dialog.window, installFolder);
  setup.Press(dialog.window, IDC_INSTALL);
  Shown error = setup.Next(true);
  ASSERT_TRUE(IsMessage(error, std::string(Expected) + body.substr(body.find(" =1.0"), 20)));
  EXPECT_EQ(GetWindow(error.window, GW_OWNER), dialog.window) << "the dialog's own box";
  setup.Answer(error.window);
  Shown finished = setup.Next(true);
  ASSERT_EQ(finished.kind, Shown::OtherDialog) << Describe(finished);
  EXPECT_EQ(finished.caption, "Finished");
  setup.Answer(finished.window);
  EXPECT_TRUE(IsExit(setup.Next(), 0));
  EXPECT_NE(GetFileAttributesA((installFolder + "\\BETA\\DATA\\PART01.BIN").c_str()), INVALID_FILE_ATTRIBUTES);
  RemoveTree(installFolder);
  DeleteSampleEntries();
}

} // namespace
} // namespace e2e
