#include "qmgdist/packages/extract.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/uninstall_log.h"
#include "base/whole_file.h"
#include "package/unpack.h"
#include "qmgdist/files/private_folder.h"

namespace {

const char *ResultSentence(int result) {
  switch (result) {
  case UnpackWarning:
    return "unpacked with warnings (backslashes in names, bytes before the archive, members of an "
           "unknown method left empty, names cut short, or a package without members)";
  case UnpackMemberFailed:
    return "some members were not unpacked (a CRC mismatch, damaged data, or a name or folder that cannot "
           "be made)";
  case UnpackBrokenArchive:
    return "the archive is damaged (its central directory is not where recorded), or the destination "
           "folder cannot be made";
  case UnpackNoMemory:
    return "not enough memory for the extraction's buffers";
  case UnpackInflateNoMemory:
    return "not enough memory while inflating a member";
  case UnpackWriteFailed:
    return "a file could not be created or replaced (a read-only folder or file, a file in use, a name too "
           "long, a full disk, ...)";
  case UnpackTruncated:
    return "the archive ends early: it is truncated";
  case UnpackPathIsFolder:
    return "is a folder, not a package (it was tried because the name without \".pk\" is missing or not a "
           "package)";
  }
  return "the extraction failed";
}

// Prints the log's records in the order they were written: each is a kind
// letter, its text and a NUL. Returns the text of the last "D" record.
void PrintRecord(const char *record, size_t length, void *context) {
  if (length == 0)
    return;
  std::string text(record + 1, length - 1);
  if (record[0] == 'F') {
    printf("folder %s\n", text.c_str());
  } else if (record[0] == 'D') {
    printf("file %s\n", text.c_str());
    *static_cast<std::string *>(context) = text;
  } else {
    printf("record %c %s\n", record[0], text.c_str());
  }
}

std::string PrintRecords(const std::vector<unsigned char> &log) {
  std::string lastFile;
  WalkLogInOrder(log.data(), log.size(), PrintRecord, &lastFile);
  return lastFile;
}

// What can be told about a result of 50. The extraction logs a file right
// before creating it and, when creating or writing it fails, removes what
// it made and stops: a last logged file that is gone is the one that could
// not be made.
std::string WriteFailureSentence(const std::string &lastFile, const std::string &destination) {
  // A UTF-8 name cannot be probed through the ANSI path functions, so only
  // a plain ASCII one is taken as the file that could not be made.
  bool ascii = std::all_of(lastFile.begin(), lastFile.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (lastFile.empty() || !ascii || QueryPathKind(lastFile.c_str()) != PathKind::Missing)
    return ResultSentence(UnpackWriteFailed);
  std::error_code error;
  std::filesystem::space_info space = std::filesystem::space(destination, error);
  std::string why = !error && space.available == 0 ? "the disk is full"
                                                    : "the extraction does not pass on the system's reason";
  return lastFile + " could not be created or written (" + why + "); any partial file was removed and the "
                    "extraction stopped there";
}

// Whether the extraction can be handed the package: it, or the name with
// ".pk" that the extraction tries next, opens. A package that cannot be
// opened at all is a file error of this command, not an extraction result.
bool PackageOpens(const std::string &package, std::string &report) {
  for (const std::string &candidate : {package, package + ".pk"}) {
    PathKind kind = QueryPathKind(candidate.c_str());
    if (kind == PathKind::Folder) {
      if (candidate != package)
        return true; // the extraction's own result 76 tells this one
      if (report.empty())
        report = candidate + ": is a folder, not a package";
      continue;
    }
    if (FILE *file = fopen(candidate.c_str(), "rb")) {
      fclose(file);
      return true;
    }
    if (report.empty())
      report = candidate + ": cannot open: " + strerror(errno);
  }
  report += "; " + package + ".pk was tried too";
  return false;
}

// The destination without trailing separators, except a root's. A bare
// name gets the current folder in front: the extraction makes the last
// level of its destination in the folder that holds it, which a path
// without any separator does not name.
std::string DestinationOf(const std::string &folder) {
  std::string destination = folder;
  while (destination.size() > 1 && (destination.back() == '/' || destination.back() == '\\') &&
         !(destination.size() == 3 && destination[1] == ':'))
    destination.pop_back();
  bool driveRelative = destination.size() > 1 && destination[1] == ':';
  if (!driveRelative && destination.find_first_of("/\\") == std::string::npos)
    destination = "./" + destination;
  return destination;
}

} // namespace

int ExtractPackage(const std::string &package, const std::string &folder, const PackageKey &key) {
  std::string report;
  std::string destination = DestinationOf(folder);

  if (!PackageOpens(package, report)) {
    fprintf(stderr, "qmgdist extract: %s\n", report.c_str());
    return 2;
  }
  std::string privateFolder;
  if (!MakePrivateFolder(privateFolder, report)) {
    fprintf(stderr, "qmgdist extract: %s\n", report.c_str());
    return 2;
  }
  std::string logPath = privateFolder + "/extract.log";
  if (!OpenUninstallLog(logPath.c_str())) {
    fprintf(stderr, "qmgdist extract: %s: cannot create the temporary log: %s\n", logPath.c_str(),
            strerror(errno));
    RemovePrivateFolder(privateFolder);
    return 2;
  }
  // UnpackPackage may append ".pk" to the path in place.
  std::vector<char> archivePath(package.begin(), package.end());
  archivePath.resize(package.size() + 4, '\0');
  SetActivePackageKeyTable(key.table);
  int result = UnpackPackage(archivePath.data(), archivePath.size(), destination.c_str());
  CloseUninstallLog();

  std::vector<unsigned char> log;
  bool logRead = ReadFileToEnd(logPath.c_str(), log);
  remove(logPath.c_str());
  RemovePrivateFolder(privateFolder);
  std::string lastFile = PrintRecords(log);
  if (!logRead)
    fprintf(stderr, "qmgdist extract: %s: cannot read the temporary log back\n", logPath.c_str());

  std::string unpacked = archivePath.data();
  if (result == UnpackNotAnArchive)
    fprintf(stderr, "qmgdist extract: %s: not a package under the %s key table "
                    "(a different --key, or not a package at all); %s was tried too\n",
            package.c_str(), key.name.c_str(), (package + ".pk").c_str());
  else if (result == UnpackWriteFailed)
    fprintf(stderr, "qmgdist extract: %s: %s\n", unpacked.c_str(), WriteFailureSentence(lastFile, destination).c_str());
  else if (result != UnpackOk)
    fprintf(stderr, "qmgdist extract: %s: %s\n", unpacked.c_str(), ResultSentence(result));
  else if (unpacked != package)
    fprintf(stderr, "qmgdist extract: %s was not a package; unpacked %s\n", package.c_str(), unpacked.c_str());
  printf("result: %d\n", result);
  return result == UnpackOk ? 0 : 1;
}
