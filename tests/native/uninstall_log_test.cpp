/*
 * Checks the uninstall log's writer and reader. The writer (OpenUninstallLog, WriteLogRecord,
 * CloseUninstallLog) appends NUL-ended records, each a kind letter followed by text, and writes
 * only between an open and a close. WalkLogBackwards reads a log buffer newest first, calls an
 * action for each record after the title, and reports whether the records it met were well formed.
 * Collect and Walk turn each action into a "kind+text" string, so each expectation compares
 * against a plain list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/uninstall_log.h"
#include "tests/support/scratch_folder.h"

namespace {

using Records = std::vector<std::string>;

// Writes the kind letter the walk passes, then the text, so each acted record reads as its log
// form; returning true lets the walk go on.
bool Collect(char kind, const char *text, void *context) {
  static_cast<Records *>(context)->push_back(std::string(1, kind) + text);
  return true;
}

// Walks `log` and returns what was acted on, newest first.
Records Walk(const std::string &log, bool expectValid = true) {
  Records acted;
  // The return value is the walk's validity flag; on a mismatch the log's bytes are printed to
  // show which case broke.
  bool valid = WalkLogBackwards(reinterpret_cast<const unsigned char *>(log.data()), log.size(), Collect, &acted);
  EXPECT_EQ(valid, expectValid) << testing::PrintToString(log);
  return acted;
}

// Appending '\0' to a std::string keeps the NUL, giving the on-disk form where every record, the
// last included, ends in one.
std::string Log(std::initializer_list<const char *> records) {
  std::string log;
  for (const char *r : records)
    log += std::string(r) + '\0';
  return log;
}

TEST(UninstallLog, WriterAppendsWholeRecordsOnlyWhileOpen) {
  ScratchFolder scratch;
  std::string path = scratch / "unsetup.ctl";
  // No log is open yet, so this record must be missing from the file read afterwards.
  WriteLogRecord('D', "before opening");
  ASSERT_TRUE(OpenUninstallLog(path.c_str()));
  EXPECT_TRUE(UninstallLogOpen());
  WriteLogRecord('A', "Reed Runner");
  WriteLogRecord('F', "C:\\QMG\\REEDRUN");
  // Reaches the file at once: a log cut short by a crash keeps it.
  EXPECT_EQ(ScratchFolder::Read(path), Log({"AReed Runner", "FC:\\QMG\\REEDRUN"}));
  // A 703-byte text checks that a long record is written and walked back whole, not cut.
  std::string longPath = "C:\\" + std::string(700, 'p');
  WriteLogRecord('D', longPath.c_str());
  CloseUninstallLog();
  WriteLogRecord('D', "after closing");
  EXPECT_EQ(ScratchFolder::Read(path), Log({"AReed Runner", "FC:\\QMG\\REEDRUN", ("D" + longPath).c_str()}));
  // The title record "AReed Runner" is never acted on, so only the two later records come back,
  // newest first.
  EXPECT_EQ(Walk(ScratchFolder::Read(path)), (Records{"D" + longPath, "FC:\\QMG\\REEDRUN"}));

  // Reopening the same path and closing with no writes leaves an empty file.
  ASSERT_TRUE(OpenUninstallLog(path.c_str()));
  CloseUninstallLog();
  EXPECT_EQ(ScratchFolder::Read(path), "") << "an older log is replaced";
}

// Adapts Collect to the void-returning form that log observers take.
void Observe(char kind, const char *text, void *context) { Collect(kind, text, context); }

// Each observer the log was opened with is told of each record written,
// in their order, and only while that log is open.
TEST(UninstallLog, EveryObserverHearsTheRecordsOfTheLogItCameWith) {
  ScratchFolder scratch;
  std::string path = scratch / "unsetup.ctl";
  Records first, second, order;
  // Keeps only kind letters, showing each record reaches this observer once, in write order.
  auto ordered = [](char kind, const char *, void *context) {
    static_cast<Records *>(context)->push_back(std::string(1, kind));
  };
  ASSERT_TRUE(OpenUninstallLog(path.c_str(), {{Observe, &first}, {ordered, &order}, {Observe, &second}}));
  WriteLogRecord('A', "Reed Runner");
  WriteLogRecord('D', "C:\\QMG\\REEDRUN\\a.txt");
  CloseUninstallLog();
  WriteLogRecord('D', "after closing");
  // Reopened without observers: this record must reach none of the earlier lists.
  ASSERT_TRUE(OpenUninstallLog(path.c_str()));
  WriteLogRecord('A', "a log opened without them");
  CloseUninstallLog();
  Records written{"AReed Runner", "DC:\\QMG\\REEDRUN\\a.txt"};
  EXPECT_EQ(first, written);
  EXPECT_EQ(second, written);
  EXPECT_EQ(order, (Records{"A", "D"}));
}

TEST(UninstallLog, ReaderWalksNewestFirstAndNeverActsOnTheTitle) {
  struct Case {
    const char *why;
    std::string log;
    Records acted;
    bool valid;
  } cases[] = {
      {"a full log", Log({"AGame", "FC:\\QMG", "FC:\\QMG\\GAME", "DC:\\QMG\\GAME\\unsetup.ctl", "KGame", "DC:\\QMG\\GAME\\a.txt"}),
       {"DC:\\QMG\\GAME\\a.txt", "KGame", "DC:\\QMG\\GAME\\unsetup.ctl", "FC:\\QMG\\GAME", "FC:\\QMG"}, true},
      {"title only", Log({"AGame"}), {}, true},
      {"lower-case kinds act like upper-case", Log({"AGame", "dC:\\a", "fC:\\b"}), {"FC:\\b", "DC:\\a"}, true},
      {"empty file", "", {}, true},
      {"a single byte", std::string(1, '\0'), {}, true},
      {"a single letter", "A", {}, true},
      // Torn by a power loss: the complete records are walked.
      {"a last record without its NUL", Log({"AGame", "DC:\\a"}) + "DC:\\b", {"DC:\\a"}, true},
      {"NULs where data never came", Log({"AGame", "DC:\\a"}) + std::string(8, '\0'), {"DC:\\a"}, true},
      {"a torn title", "AGa", {}, true},
      // No record at all for the NULs to follow: empty records, as two
      // NULs in a row always are.
      {"NULs alone", std::string(16, '\0'), {}, false},
      {"NULs after a torn record", std::string(4, '\0') + "DC:\\a", {}, false},
      {"A in the middle stops the walk there", Log({"AGame", "DC:\\early", "AOther", "DC:\\late"}), {"DC:\\late"}, false},
      {"an empty record", Log({"AGame", "DC:\\a", "", "DC:\\b"}), {"DC:\\b"}, false},
      {"an unknown kind", Log({"AGame", "XC:\\a"}), {}, false},
  };
  // Invalid logs still yield the newer records before the bad one, e.g. "an empty record" gives
  // only "DC:\\b".
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Walk(c.log, c.valid), c.acted);
  }
}

TEST(UninstallLog, TheActionCanStopTheWalk) {
  std::string log = Log({"AGame", "Dfirst", "Dsecond", "Dthird"});
  Records acted;
  auto stopAfterOne = [](char kind, const char *text, void *context) {
    Collect(kind, text, context);
    // Stopping after the first record is not a fault: the walk below still reports the log valid.
    return false;
  };
  EXPECT_TRUE(WalkLogBackwards(reinterpret_cast<const unsigned char *>(log.data()), log.size(), stopAfterOne, &acted));
  EXPECT_EQ(acted, Records{"Dthird"});
}

} // namespace
