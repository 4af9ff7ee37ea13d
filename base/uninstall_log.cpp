#include "base/uninstall_log.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/held_folder.h"

namespace {
FILE *UninstallLog;
std::string LogPath;
bool WriteFailed = false;
std::vector<LogObserver> Observers;
} // namespace

bool OpenUninstallLog(const char *path, const std::vector<LogObserver> &observers) {
  CloseUninstallLog();
  HeldFolder folder;
  std::string name;
  UninstallLog = HoldParentOf(path, folder, name) ? folder.Replace(name.c_str()) : nullptr;
  if (!UninstallLog)
    return false;
  // Unbuffered: each record goes to the system in one write, which fails
  // at once on a full disk.
  setvbuf(UninstallLog, nullptr, _IONBF, 0);
  LogPath = path;
  WriteFailed = false;
  Observers = observers;
  return true;
}

void CloseUninstallLog() {
  if (UninstallLog)
    fclose(UninstallLog);
  UninstallLog = nullptr;
  LogPath.clear();
  Observers.clear();
}

bool UninstallLogOpen() { return UninstallLog != nullptr; }

const char *UninstallLogPath() { return LogPath.c_str(); }

bool WriteLogRecord(char kind, const char *text) {
  if (!UninstallLog)
    return true;
  std::string record(1, kind);
  record += text;
  WriteFailed = WriteFailed || fwrite(record.c_str(), 1, record.size() + 1, UninstallLog) != record.size() + 1 ||
                fflush(UninstallLog) != 0;
  if (WriteFailed)
    return false;
  for (const LogObserver &observer : Observers)
    observer.record(kind, text, observer.context);
  return true;
}

bool WalkLogBackwards(const unsigned char *log, size_t size,
                      bool (*act)(char kind, const char *text, void *context), void *context) {
  while (size > 0 && log[size - 1] != '\0')
    size--; // a torn last record
  size_t complete = size;
  while (size > 1 && log[size - 2] == '\0')
    size--; // NULs where data never came
  // NULs alone follow no record: they are empty records, as two NULs in a
  // row always are, and no log of this installer's.
  if (size == 1 && complete > 1 && log[0] == '\0')
    return false;
  if (size <= 1)
    return true;
  size_t p = size - 1; // on the NUL that ends the newest record
  for (;;) {
    while (p > 0 && log[p - 1] != '\0')
      p--;
    if (p == 0)
      return true; // the first record, the title, is never acted on
    char kind = static_cast<char>(toupper(log[p]));
    if (kind != 'F' && kind != 'D' && kind != 'K')
      return false;
    if (!act(kind, reinterpret_cast<const char *>(log + p + 1), context))
      return true;
    p--; // onto the NUL that ends the previous record
    if (p == 0)
      return true;
  }
}

void WalkLogInOrder(const unsigned char *log, size_t size,
                    void (*act)(const char *record, size_t length, void *context), void *context) {
  const char *bytes = reinterpret_cast<const char *>(log);
  size_t at = 0;
  while (at < size) {
    size_t length = strnlen(bytes + at, size - at);
    act(bytes + at, length, context);
    at += length + 1;
  }
}

bool ReadLogTitle(const unsigned char *log, size_t size, std::string &title) {
  title.clear();
  if (size == 0 || (log[0] != 'A' && log[0] != 'a'))
    return false;
  const void *end = memchr(log, '\0', size);
  if (!end)
    return false;
  title.assign(reinterpret_cast<const char *>(log + 1), static_cast<const unsigned char *>(end) - log - 1);
  return true;
}
