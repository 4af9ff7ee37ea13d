// folder-flipper STOP COUNT FOLDER LINK [FOLDER LINK]...
//
// A Linux program for the Wine tests, which cannot make or move links
// themselves: swaps each FOLDER with its LINK (a symbolic link to a folder
// elsewhere) as fast as it can, with one rename that exchanges both names
// (RENAME_EXCHANGE), so that one of the two is always at each name. When
// the file STOP appears it puts every folder back at its own name, writes
// the number of swaps to COUNT and ends.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

bool IsLink(const char *path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool Exchange(const char *a, const char *b) { return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0; }

} // namespace

int main(int argc, char **argv) {
  if (argc < 5 || (argc - 3) % 2 != 0) {
    fputs("usage: folder-flipper STOP COUNT FOLDER LINK [FOLDER LINK]...\n", stderr);
    return 2;
  }
  const char *stop = argv[1], *count = argv[2];
  long swaps = 0;
  for (unsigned round = 0;; round++) {
    if (round % 64 == 0 && access(stop, F_OK) == 0)
      break;
    for (int i = 3; i + 1 < argc; i += 2)
      swaps += Exchange(argv[i], argv[i + 1]) ? 1 : 0;
  }
  for (int i = 3; i + 1 < argc; i += 2)
    if (IsLink(argv[i]))
      Exchange(argv[i], argv[i + 1]);
  std::string partial = std::string(count) + ".partial";
  if (FILE *file = fopen(partial.c_str(), "w")) {
    fprintf(file, "%ld\n", swaps);
    fclose(file);
    rename(partial.c_str(), count);
  }
  return 0;
}
