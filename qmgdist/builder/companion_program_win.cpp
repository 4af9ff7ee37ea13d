#include "qmgdist/builder/companion_program.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "qmgdist/files/system_error_win.h"

namespace {

// One argument quoted for the C runtime's command-line parser.
std::string Quoted(const char *argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char *c = argument; *c; c++) {
    if (*c == '\\') {
      backslashes++;
      continue;
    }
    quoted.append(*c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += *c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// qmgdist's own folder with a final separator, or "" when it cannot be found.
std::string OwnFolder() {
  char self[MAX_PATH];
  // A result equal to the buffer size means the path was cut short, so it counts as not found.
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self)
    return "";
  std::string path = self;
  // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, giving "".
  return path.substr(0, path.find_last_of("\\/") + 1);
}

} // namespace

std::string ShippedProgram(const char *, const char *name) {
  std::string own = OwnFolder();
  if (own.empty())
    return "";
  // File names on Windows are compared without case already.
  for (const std::string &folder : {own, own + "..\\share\\qmg\\"}) {
    // `name` is used as given here, while RunCompanion appends ".exe".
    DWORD attributes = GetFileAttributesA((folder + name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return folder + name;
  }
  return "";
}

int RunCompanion(const char *, const char *name, int argc, char **argv) {
  std::string program = OwnFolder();
  if (program.empty()) {
    fprintf(stderr, "qmgdist: cannot find its own folder\n");
    return 2;
  }
  program += std::string(name) + ".exe";
  std::string commandLine = Quoted(program.c_str());
  for (int i = 0; i < argc; i++)
    commandLine += " " + Quoted(argv[i]);
  // Flushed first so that qmgdist's buffered output appears before anything the child writes.
  fflush(stdout);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA may write into the command line, so it gets the string's writable buffer.
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    fprintf(stderr, "qmgdist: cannot start %s: %s\n", program.c_str(), SystemErrorText(GetLastError()).c_str());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
