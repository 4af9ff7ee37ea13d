// A file open for reading at any offset: a whole file, or a stretch of one
// (a member inside a bundle's payload). Reads name their offset and move
// no shared file position, so several readers of one open file, on one
// thread or several, never disturb each other. POSIX in
// file_span_posix.cpp, Win32 in file_span_win.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>

#include "base/byte_source.h"

class FileSpan : public ByteSource {
public:
  FileSpan() = default;
  ~FileSpan() override { Close(); }
  FileSpan(const FileSpan &) = delete;
  FileSpan &operator=(const FileSpan &) = delete;
  FileSpan(FileSpan &&other) noexcept { *this = std::move(other); }
  FileSpan &operator=(FileSpan &&other) noexcept;

  // Opens the whole file at `path` (an ANSI path on Windows), shared with
  // readers only: while it is open, nobody can write, rename or delete it.
  // Probes without "insert a disk" boxes. False when `path` is missing, a
  // folder or cannot be opened.
  bool Open(const char *path);
  // Takes an open handle (a HANDLE on Windows, a descriptor on POSIX) on a
  // whole file of `size` bytes, which the span then closes.
  void Adopt(intptr_t handle, uint64_t size);
  // The stretch [offset, offset + size) of `whole`, sharing its handle:
  // `whole` must stay open while the stretch is used. The stretch is cut
  // at the end of `whole`.
  static FileSpan Within(const FileSpan &whole, uint64_t offset, uint64_t size);
  // The whole file of `size` bytes that `handle` is open on, read through
  // a handle that stays the caller's: the span never closes it.
  static FileSpan Borrowing(intptr_t handle, uint64_t size);

  bool IsOpen() const { return handle_ != -1; }
  uint64_t Size() const override { return size_; }
  // Reads inside the span only: offsets are relative to its start.
  size_t ReadAt(uint64_t offset, void *into, size_t size) const override;
  // The platform's handle on the file, for the file's own times.
  intptr_t Native() const { return handle_; }

  void Close();

private:
  intptr_t handle_ = -1;
  bool owned_ = false;
  uint64_t base_ = 0, size_ = 0;
};

// Writes every byte of `in` to `out` and flushes it, telling `written`
// (when given) of each chunk that has gone out. False when a read comes
// short or a write fails; what was written stays for the caller to deal
// with.
bool CopySpanTo(const FileSpan &in, FILE *out, void (*written)(uint64_t) = nullptr);

// The platform's read of `size` bytes at the absolute `offset` of an open
// handle, as many as it gives in one call (0 at the end or on an error).
size_t ReadHandleAt(intptr_t handle, uint64_t offset, void *into, size_t size);
