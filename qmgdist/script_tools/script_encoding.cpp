/*
 * Judges from its first bytes whether a script arrived in an encoding SETUP.EXE cannot read as
 * 8-bit text. It tests, in this order, a UTF-8 byte-order mark, a UTF-16 mark in either byte
 * order, and an unmarked start dense with NULs. The first match returns one sentence with the
 * saving advice appended; otherwise it returns "".
 */
#include "qmgdist/script_tools/script_encoding.h"

namespace {

const char SaveAs[] = "; SETUP.EXE reads the script as 8-bit text, so save it as ANSI (Windows-1252) or as "
                      "UTF-8 without a byte-order mark";

// A script shorter than the head never matches, so an empty or one-byte script passes every test
// here.
bool StartsWith(const std::vector<unsigned char> &script, std::initializer_list<unsigned char> head) {
  if (script.size() < head.size())
    return false;
  size_t i = 0;
  for (unsigned char byte : head)
    if (script[i++] != byte)
      return false;
  return true;
}

} // namespace

std::string ScriptEncodingProblem(const std::vector<unsigned char> &script) {
  if (StartsWith(script, {0xEF, 0xBB, 0xBF}))
    return std::string("the script begins with a UTF-8 byte-order mark (bytes EF BB BF), which SETUP.EXE takes "
                       "as the first bytes of its header") +
           SaveAs;
  if (StartsWith(script, {0xFF, 0xFE}) || StartsWith(script, {0xFE, 0xFF}))
    return std::string("the script is UTF-16 text (it begins with the byte-order mark ") +
           (script[0] == 0xFF ? "FF FE" : "FE FF") + ")" + SaveAs;
  // UTF-16 without a mark: ASCII text in it has a NUL beside every letter.
  size_t examined = script.size() < 64 ? script.size() : 64, nuls = 0;
  for (size_t i = 0; i < examined; i++)
    nuls += script[i] == 0;
  // At most the first 64 bytes are examined. With 64 bytes, 16 NULs are enough to call it UTF-16.
  // A script under 4 bytes is never judged this way.
  if (examined >= 4 && nuls * 4 >= examined)
    return std::string("the script is UTF-16 text (every other byte of its first line is 0)") + SaveAs;
  return "";
}
