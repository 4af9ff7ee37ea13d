/*
 * Does file-system queries and changes on a handle that is already open, mostly through
 * NtQueryInformationFile and NtSetInformationFile. Both are looked up in ntdll on first use rather
 * than linked. The information structures below are filled or read in the layouts those calls
 * take, with the class numbers named in the enum. FinalPathOf and WidePathOf give UTF-16 paths in
 * a form SameText can compare. ClearReadOnlyThroughHandle reads the attributes with FactsOf before
 * it writes them back.
 */
#include "base/final_path_win.h"

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

using NtSetInformationCall = NTSTATUS(NTAPI *)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
using NtQueryInformationCall = NTSTATUS(NTAPI *)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
enum : ULONG {
  FileBasicInformationClass = 4,
  FileStandardInformationClass = 5,
  FileInternalInformationClass = 6,
  FileRenameInformationClass = 10,
  FileDispositionInformationClass = 13,
};

bool SetInformation(HANDLE handle, void *information, ULONG size, ULONG kind) {
  // Resolved once, on the first call; if ntdll lacks the export, the pointer stays null and every
  // call returns false. A non-negative NTSTATUS counts as success.
  static const NtSetInformationCall call = reinterpret_cast<NtSetInformationCall>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
  IO_STATUS_BLOCK io = {};
  return call && call(handle, &io, information, size, kind) >= 0;
}

bool QueryInformation(HANDLE handle, void *information, ULONG size, ULONG kind) {
  static const NtQueryInformationCall call = reinterpret_cast<NtQueryInformationCall>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  IO_STATUS_BLOCK io = {};
  return call && call(handle, &io, information, size, kind) >= 0;
}

// The layouts NtSetInformationFile and NtQueryInformationFile take.
struct BasicInformation {
  LARGE_INTEGER creation, lastAccess, lastWrite, change;
  ULONG attributes;
};
struct StandardInformation {
  LARGE_INTEGER allocationSize, endOfFile;
  ULONG numberOfLinks;
  BOOLEAN deletePending, directory;
};

} // namespace

bool SameText(const std::wstring &a, const std::wstring &b) {
  // An ordinal comparison that ignores case: no locale rules, only the case mapping of each unit.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring WidePathOf(const char *path, bool utf8) {
  wchar_t wide[1024];
  // MB_ERR_INVALID_CHARS makes bad UTF-8 fail, while ANSI converts whatever it is given; either
  // fails past 1024 units.
  int units = utf8 ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 1024)
                   : MultiByteToWideChar(CP_ACP, 0, path, -1, wide, 1024);
  return units > 0 ? std::wstring(wide) : std::wstring();
}

std::wstring FinalPathOf(HANDLE handle) {
  wchar_t buffer[1100];
  DWORD length = GetFinalPathNameByHandleW(handle, buffer, 1100, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // A result of 1100 or more is the size the path would need, so a path too long for the buffer
  // also gives empty. For example, "\\?\C:\" becomes "C:".
  if (length == 0 || length >= 1100)
    return std::wstring();
  std::wstring path(buffer, length);
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    path = L"\\\\" + path.substr(8);
  else if (path.compare(0, 4, L"\\\\?\\") == 0)
    path = path.substr(4);
  while (!path.empty() && IsSeparator(path.back()))
    path.pop_back();
  return path;
}

bool FactsOf(HANDLE handle, HandleFacts &facts) {
  BasicInformation basic = {};
  StandardInformation standard = {};
  LARGE_INTEGER index = {};
  // Nothing is written to facts unless all three queries succeed.
  if (!QueryInformation(handle, &basic, sizeof basic, FileBasicInformationClass) ||
      !QueryInformation(handle, &standard, sizeof standard, FileStandardInformationClass) ||
      !QueryInformation(handle, &index, sizeof index, FileInternalInformationClass))
    return false;
  facts.attributes = basic.attributes;
  facts.size = static_cast<ULONGLONG>(standard.endOfFile.QuadPart);
  facts.index = static_cast<ULONGLONG>(index.QuadPart);
  return true;
}

bool DeleteThroughHandle(HANDLE handle) {
  BOOLEAN deleteFile = TRUE;
  return SetInformation(handle, &deleteFile, sizeof deleteFile, FileDispositionInformationClass);
}

bool SetTimesAndAttributesThroughHandle(HANDLE handle, const FILETIME *written, DWORD attributes) {
  BasicInformation basic = {};
  if (written) {
    basic.lastWrite.LowPart = written->dwLowDateTime;
    basic.lastWrite.HighPart = static_cast<LONG>(written->dwHighDateTime);
    // A zero time field leaves that time as it is, so without written both times stay; last access
    // takes the last-write value.
    basic.lastAccess = basic.lastWrite;
  }
  basic.attributes = attributes;
  return SetInformation(handle, &basic, sizeof basic, FileBasicInformationClass);
}

bool RenameThroughHandle(HANDLE handle, HANDLE folder, const std::wstring &name) {
  // The new name follows the fixed part of the information.
  std::vector<char> buffer(offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t), '\0');
  FILE_RENAME_INFO *rename = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  memcpy(rename->FileName, name.c_str(), name.size() * sizeof(wchar_t));
  return SetInformation(handle, rename, static_cast<ULONG>(buffer.size()), FileRenameInformationClass);
}

bool SetAttributesThroughHandle(HANDLE handle, DWORD attributes) {
  // Zero attributes would mean "leave unchanged", so none becomes FILE_ATTRIBUTE_NORMAL: clearing
  // read-only from a file that has only that attribute sets NORMAL.
  return SetTimesAndAttributesThroughHandle(handle, nullptr, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

bool ClearReadOnlyThroughHandle(HANDLE handle) {
  HandleFacts facts;
  return FactsOf(handle, facts) &&
         SetAttributesThroughHandle(handle, facts.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}
