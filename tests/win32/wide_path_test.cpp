#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/final_path_win.h"
#include "script/removal_walk.h"
#include "tests/support/win32_scratch_folder.h"

namespace {

// Byte runs that no UTF-8 encoder writes. Read as UTF-8 they name nothing:
// replaced by U+FFFD instead, two different records would name one file,
// and a deletion could reach a file the installation never made.
const struct {
  const char *what;
  const char *bytes;
} InvalidUtf8[] = {
    {"a Latin-1 letter", "caf\xE9.txt"},
    {"a lone continuation byte", "a\x80.txt"},
    {"a sequence cut short by the end", "a\xE2\x82"},
    {"a sequence cut short by a letter", "a\xE2\x82x.txt"},
    {"an overlong slash", "a\xC0\xAF.txt"},
    {"an overlong three-byte form", "a\xE0\x80\xAF.txt"},
    {"an encoded surrogate", "a\xED\xA0\x80.txt"},
    {"a code point past U+10FFFF", "a\xF4\x90\x80\x80.txt"},
    {"a byte that starts no sequence", "a\xFF.txt"},
};

TEST(WidePath, Utf8ThatIsNotValidIsRefusedNeverReplaced) {
  for (const auto &c : InvalidUtf8) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WidePathOf(c.bytes, true), L"");
    // The same bytes are an ANSI name like any other.
    EXPECT_NE(WidePathOf(c.bytes, false), L"");
  }
  const struct {
    const char *bytes;
    std::wstring wide;
  } valid[] = {
      {"C:\\QMG\\caf\xC3\xA9.txt", L"C:\\QMG\\caf\u00E9.txt"},
      {"\xE2\x82\xAC", L"\u20AC"},
      {"\xF0\x9F\x8E\xB2", L"\U0001F3B2"},
      {"", L""},
  };
  for (const auto &c : valid)
    EXPECT_EQ(WidePathOf(c.bytes, true), c.wide) << c.bytes;
  // Past the longest path the wide calls take, nothing converts.
  EXPECT_EQ(WidePathOf(std::string(1100, 'a').c_str(), true), L"");
  EXPECT_EQ(WidePathOf(std::string(1100, 'a').c_str(), false), L"");
}

// A record read as UTF-8 that is not valid deletes nothing, even when a
// file whose name holds U+FFFD where the bad bytes stand is there.
TEST(WidePath, ARecordOfInvalidUtf8DeletesNoNamesake) {
  Win32ScratchFolder scratch("QMGWIDE");
  std::wstring folder = WidePathOf(scratch.path().c_str(), false);
  std::wstring namesake = folder + L"\\caf\uFFFD.txt";
  HANDLE made = CreateFileW(namesake.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  EXPECT_EQ(DeleteFileInside((scratch / "caf\xE9.txt").c_str(), scratch.path().c_str(), true), DeleteOutcome::Failed);
  ReleaseRemovalFolders();
  EXPECT_NE(GetFileAttributesW(namesake.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(namesake.c_str());
}

} // namespace
