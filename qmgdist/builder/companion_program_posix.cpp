/*
 * ShippedProgram and RunCompanion both start from qmgdist's own folder, found through
 * /proc/self/exe, with argv[0] as the fallback. ShippedProgram looks for a regular file of the
 * given name, ignoring case, first in that folder and then in ../share/qmg beside it. RunCompanion
 * forks, executes the exactly named program from that folder with the given arguments, waits for
 * it and returns its exit status.
 */
#include "qmgdist/builder/companion_program.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// qmgdist's own folder, from /proc (argv[0] may be a bare name found on PATH).
std::string OwnFolder(const char *argv0) {
  char self[4096];
  // readlink writes no terminating zero, so only `length` bytes are used; a failure (-1) or empty
  // result falls back to argv0, and a bare name like "qmgdist" yields ".".
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv0);
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? "." : path.substr(0, cut);
}

} // namespace

std::string ShippedProgram(const char *argv0, const char *name) {
  std::string own = OwnFolder(argv0);
  for (const std::string &folder : {own, own + "/../share/qmg"}) {
    DIR *listing = opendir(folder.c_str());
    std::string found;
    // Stops at the first match or the end of the listing; a folder that cannot be opened is
    // skipped.
    while (listing && found.empty())
      if (dirent *entry = readdir(listing)) {
        struct stat info;
        // stat follows links, so a link to a regular file also counts.
        if (!strcasecmp(entry->d_name, name) && stat((folder + "/" + entry->d_name).c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
          found = folder + "/" + entry->d_name;
      } else {
        break;
      }
    if (listing)
      closedir(listing);
    if (!found.empty())
      return found;
  }
  return "";
}

int RunCompanion(const char *argv0, const char *name, int argc, char **argv) {
  // The name is used as given here, without the search by case that ShippedProgram does.
  std::string program = OwnFolder(argv0) + "/" + name;
  std::vector<char *> arguments{&program[0]};
  for (int i = 0; i < argc; i++)
    arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  // Flushed first so qmgdist's buffered output appears before the child's.
  fflush(stdout);
  pid_t child = fork();
  if (child < 0) {
    fprintf(stderr, "qmgdist: cannot start %s: %s\n", program.c_str(), strerror(errno));
    return 2;
  }
  if (child == 0) {
    execv(program.c_str(), arguments.data());
    fprintf(stderr, "qmgdist: cannot start %s: %s\n", program.c_str(), strerror(errno));
    // _exit keeps the child from flushing the stdio buffers it inherited or running the parent's
    // exit handlers.
    _exit(2);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR)
      return 2;
  // A child ended by a signal is reported as 2.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
