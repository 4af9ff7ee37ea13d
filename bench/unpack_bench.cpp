// Times one extraction by the installer's own code: UnpackPackage with the
// uninstall log open, as SETUP.EXE runs it.
//
//   unpack_bench [--key KEY] PACKAGE DESTINATION
//
// Prints the result code, the seconds UnpackPackage took and the bytes it
// wrote per second. Exit status 0 exactly when the result is 0.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/uninstall_log.h"
#include "base/whole_file.h"
#include "package/unpack.h"
#include "qmgdist/packages/package_key.h"

namespace {

const char Usage[] = "usage: unpack_bench [--key KEY] PACKAGE DESTINATION   (KEY: zero, shared or a code; "
                     "default zero)\n";

void AddFileSize(const char *record, size_t length, void *total) {
  struct stat info;
  if (length > 1 && record[0] == 'D' && stat(std::string(record + 1, length - 1).c_str(), &info) == 0)
    *static_cast<uint64_t *>(total) += static_cast<uint64_t>(info.st_size);
}

// The bytes in every "D" record's file: what the extraction wrote.
uint64_t BytesWritten(const std::string &logPath) {
  std::vector<unsigned char> log;
  uint64_t total = 0;
  if (ReadWholeFile(logPath.c_str(), log))
    WalkLogInOrder(log.data(), log.size(), AddFileSize, &total);
  return total;
}

} // namespace

int main(int argc, char **argv) {
  const char *keyText = "zero";
  int first = 1;
  if (argc >= 3 && !strcmp(argv[1], "--key")) {
    keyText = argv[2];
    first = 3;
  }
  if (argc - first != 2) {
    fputs(Usage, argc == 1 ? stdout : stderr);
    return argc == 1 ? 0 : 2;
  }
  PackageKey key;
  std::string report;
  if (!ParsePackageKey(keyText, key, report)) {
    fprintf(stderr, "unpack_bench: %s\n", report.c_str());
    return 2;
  }
  std::string package = argv[first], destination = argv[first + 1];
  std::string logPath = destination + ".unsetup.ctl";
  if (!OpenUninstallLog(logPath.c_str())) {
    fprintf(stderr, "unpack_bench: %s: cannot create the uninstall log\n", logPath.c_str());
    return 2;
  }
  std::vector<char> path(package.begin(), package.end());
  path.resize(package.size() + 4, '\0'); // room for ".pk"
  SetActivePackageKeyTable(key.table);

  auto start = std::chrono::steady_clock::now();
  int result = UnpackPackage(path.data(), path.size(), destination.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  CloseUninstallLog();

  uint64_t bytes = BytesWritten(logPath);
  remove(logPath.c_str());
  printf("result %d  %.3f s  %.1f MB written  %.1f MB/s\n", result, seconds, bytes / 1e6,
         seconds > 0 ? bytes / 1e6 / seconds : 0.0);
  return result == 0 ? 0 : 1;
}
