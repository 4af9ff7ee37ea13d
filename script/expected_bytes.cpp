#include "script/expected_bytes.h"

#include <cctype>
#include <cstring>

#include "base/distribution_files.h"
#include "base/install_progress.h"
#include "base/path_format.h"
#include "base/setup_state.h"
#include "package/key_table.h"
#include "package/unpack.h"
#include "script/script_reader.h"

namespace {

uint64_t PackageBytes(const char *name, const uint16_t table[KeyTableWordCount]) {
  char path[PathCapacity];
  return JoinPath(path, sizeof path, "%s%s", SourceFolder, name) ? ExpectedUnpackedBytes(path, table) : 0;
}

uint64_t CopiedFileBytes(const char *name) {
  char path[PathCapacity];
  FileSpan file;
  if (!JoinPath(path, sizeof path, "%s%s", SourceFolder, name) || DistributionFileKind(path) != PathKind::File ||
      !OpenDistributionFile(path, file))
    return 0;
  return file.Size();
}

// The bytes of the line at the cursor, reading past it. A C, U or Z
// command counts, also where braces and an E that governs it come first on
// its line; any other line is read past whole.
uint64_t LineBytes(const uint16_t productKey[KeyTableWordCount]) {
  uint32_t command = CommandOfLine(ScriptBuffer, ScriptLength, ScriptCursor);
  int letter = command < ScriptLength ? toupper(ScriptBuffer[command]) : -1;
  bool operand = command + 1 < ScriptLength && ScriptBuffer[command + 1] == '=';
  if (!operand || (letter != 'C' && letter != 'U' && letter != 'Z')) {
    SkipToNextLine();
    return 0;
  }
  ScriptCursor = command + 2;
  char text[TokenCapacity];
  if (!ReadToLineEnd(text, sizeof text))
    return 0; // the interpreter refuses an operand this long
  if (letter == 'C') {
    char *separator = strchr(text, '=');
    if (!separator)
      return 0;
    *separator = '\0';
    return CopiedFileBytes(text);
  }
  return PackageBytes(text, letter == 'U' ? SharedKeyTable : productKey);
}

} // namespace

uint64_t ExpectedProductBytes(int slot) {
  if (slot < 0 || slot >= static_cast<int>(ProductSlotCount))
    return 0;
  uint16_t productKey[KeyTableWordCount];
  BuildProductKeyTable(slot, productKey);
  uint64_t bytes = AddBytes(PackageBytes("MUSIC.QPK", SharedKeyTable), PackageBytes("COMMONUI.QPK", SharedKeyTable));

  uint32_t cursor = ScriptCursor;
  ScriptCursor = ProductSections[slot];
  SkipToNextLine(); // the title
  while (SkipBlanks()) {
    int letter = PeekUpper();
    if (letter == 'L' || letter == 'S')
      break;
    bytes = AddBytes(bytes, LineBytes(productKey));
  }
  ScriptCursor = cursor;
  return bytes;
}
