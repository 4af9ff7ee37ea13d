#include "qmgdist/code_signing.h"

#include <windows.h>

#include <cstdlib>
#include <string>

// A Windows path holds no double quote, so quoting it whole is enough for
// cmd.exe.
std::string QuotedForShell(const std::string &path) { return "\"" + path + "\""; }

// The command comes in the ANSI form of the command line. cmd.exe /c
// strips the first and the last quote of a command that begins with one
// ("signtool.exe" sign ... "C:\x.exe" would lose two), so the whole command
// is put in one more pair, which it strips instead.
int RunThroughShell(const std::string &command) {
  std::string quoted = "\"" + command + "\"";
  int length = MultiByteToWideChar(CP_ACP, 0, quoted.c_str(), -1, nullptr, 0);
  if (length <= 0)
    return -1;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, quoted.c_str(), -1, &wide[0], length);
  return _wsystem(wide.c_str());
}
