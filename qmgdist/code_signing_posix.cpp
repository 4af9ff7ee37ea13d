#include "qmgdist/code_signing.h"

#include <sys/wait.h>

#include <cstdlib>

// /bin/sh takes everything inside single quotes as it stands; a quote
// itself ends the quoting, is written escaped, and starts it again.
std::string QuotedForShell(const std::string &path) {
  std::string quoted = "'";
  for (char c : path)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int RunThroughShell(const std::string &command) {
  int status = system(command.c_str());
  if (status == -1 || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}
