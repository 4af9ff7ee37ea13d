// Whole files on a dry run's machine: the distribution and the untouched
// files of its disk folders are read from the disk; of the files the run
// made, the uninstall logs give the bytes written to them, the others none.
#include "base/whole_file.h"

#include <cstdio>
#include <cstring>

#include "base/dry_machine.h"
#include "base/setup_state.h"

bool ReadWholeFile(const char *path, std::vector<unsigned char> &bytes) {
  bytes.clear();
  if (DryFileBytes(path, bytes))
    return !bytes.empty();
  size_t length = strlen(SourceFolder);
  bool inDistribution = length > 0 && strncmp(path, SourceFolder, length) == 0;
  if (!inDistribution && !DryFileIsOnDisk(path))
    return false;
  if (ReadFileToEnd(path, bytes) && !bytes.empty())
    return true;
  bytes.clear();
  return false;
}
