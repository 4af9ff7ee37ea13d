#include "base/final_path_win.h"

#include <winternl.h>

namespace {

using FinalPathCall = DWORD(WINAPI *)(HANDLE, wchar_t *, DWORD, DWORD);
using NtSetInformationCall = NTSTATUS(NTAPI *)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
enum : ULONG { FileBasicInformationClass = 4, FileDispositionInformationClass = 13 };

// Looked up rather than imported: the final-path call is missing on
// Windows XP, and the programs import only the system's known DLLs.
FinalPathCall FinalPath() {
  static const FinalPathCall call = reinterpret_cast<FinalPathCall>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
  return call;
}

bool SetInformation(HANDLE handle, void *information, ULONG size, ULONG kind) {
  static const NtSetInformationCall call = reinterpret_cast<NtSetInformationCall>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
  IO_STATUS_BLOCK io = {};
  return call && call(handle, &io, information, size, kind) >= 0;
}

// The layout NtSetInformationFile takes for FileBasicInformation.
struct BasicInformation {
  LARGE_INTEGER creation, lastAccess, lastWrite, change;
  ULONG attributes;
};

} // namespace

bool SameText(const std::wstring &a, const std::wstring &b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring WidePathOf(const char *path, bool utf8) {
  wchar_t wide[1024];
  int units = utf8 ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 1024)
                   : MultiByteToWideChar(CP_ACP, 0, path, -1, wide, 1024);
  return units > 0 ? std::wstring(wide) : std::wstring();
}

bool FinalPathCallExists() { return FinalPath() != nullptr; }

std::wstring FinalPathOf(HANDLE handle) {
  wchar_t buffer[1100];
  DWORD length = FinalPath() ? FinalPath()(handle, buffer, 1100, 0 /* FILE_NAME_NORMALIZED | VOLUME_NAME_DOS */) : 0;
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

bool DeleteThroughHandle(HANDLE handle) {
  BOOLEAN deleteFile = TRUE;
  return SetInformation(handle, &deleteFile, sizeof deleteFile, FileDispositionInformationClass);
}

bool SetTimesAndAttributesThroughHandle(HANDLE handle, const FILETIME *written, DWORD attributes) {
  BasicInformation basic = {};
  if (written) {
    basic.lastWrite.LowPart = written->dwLowDateTime;
    basic.lastWrite.HighPart = static_cast<LONG>(written->dwHighDateTime);
    basic.lastAccess = basic.lastWrite;
  }
  basic.attributes = attributes;
  return SetInformation(handle, &basic, sizeof basic, FileBasicInformationClass);
}

bool SetAttributesThroughHandle(HANDLE handle, DWORD attributes) {
  return SetTimesAndAttributesThroughHandle(handle, nullptr, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

bool ClearReadOnlyThroughHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileInformationByHandle(handle, &information) &&
         SetAttributesThroughHandle(handle, information.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

#include "base/scoped_handles.h"

namespace {
std::wstring FolderPath(const std::wstring &folder) {
  return folder.size() == 2 && folder[1] == L':' ? folder + L"\\" : folder;
}
} // namespace

bool SplitBelow(const std::wstring &path, const std::wstring &folder, std::wstring &floor, std::wstring &rest) {
  floor = folder;
  while (!floor.empty() && IsSeparator(floor.back()))
    floor.pop_back();
  if (floor.empty() || path.size() <= floor.size() + 1 || !IsSeparator(path[floor.size()]) ||
      !SameText(path.substr(0, floor.size()), floor))
    return false;
  rest = path.substr(floor.size());
  for (wchar_t &c : rest)
    if (c == L'/')
      c = L'\\';
  return true;
}

bool IsRealFolder(const std::wstring &folder) {
  DWORD attributes = GetFileAttributesW(FolderPath(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool LiesBelow(HANDLE handle, const std::wstring &folder, const std::wstring &rest) {
  QuietDriveErrors quiet;
  if (!IsRealFolder(folder))
    return false;
  for (size_t i = 1; i < rest.size(); i++)
    if (IsSeparator(rest[i]) && !IsRealFolder(folder + rest.substr(0, i)))
      return false;
  if (!FinalPathCallExists())
    return true;
  ScopedFile opened(CreateFileW(FolderPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  std::wstring folderFinal = opened.valid() ? FinalPathOf(opened.get()) : std::wstring();
  std::wstring final = FinalPathOf(handle), expected = folderFinal + rest;
  return !folderFinal.empty() && !final.empty() && SameText(final, expected);
}
