#include "base/file_span.h"

#include <windows.h>

#include "base/scoped_handles.h"

bool FileSpan::Open(const char *path) {
  Close();
  QuietDriveErrors quiet;
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return false;
  }
  Adopt(reinterpret_cast<intptr_t>(file), static_cast<uint64_t>(size.QuadPart));
  return true;
}

void FileSpan::Close() {
  if (owned_ && handle_ != -1)
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  owned_ = false;
  base_ = size_ = 0;
}

// A synchronous handle read with an OVERLAPPED offset reads at that offset;
// the system serialises such reads on one handle, so readers on several
// threads each get their own bytes.
size_t ReadHandleAt(intptr_t handle, uint64_t offset, void *into, size_t size) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle), into, wanted, &got, &at))
    return 0;
  return got;
}
