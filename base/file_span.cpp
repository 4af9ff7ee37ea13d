/*
 * Holds FileSpan's platform-neutral parts: moving, nested and borrowed spans, clipped reads and
 * copying out. Only a span with owned_ set closes its handle, so Within and Borrowing spans leave
 * the handle to its owner. ReadAt clips to the span and adds base_ to reach the file's absolute
 * offset.
 */
#include "base/file_span.h"

#include <vector>

FileSpan &FileSpan::operator=(FileSpan &&other) noexcept {
  if (this != &other) {
    // The moved-from span is left closed and unowned, so its destructor closes nothing.
    Close();
    handle_ = other.handle_;
    owned_ = other.owned_;
    base_ = other.base_;
    size_ = other.size_;
    other.handle_ = -1;
    other.owned_ = false;
    other.base_ = other.size_ = 0;
  }
  return *this;
}

void FileSpan::Adopt(intptr_t handle, uint64_t size) {
  Close();
  handle_ = handle;
  owned_ = true;
  base_ = 0;
  size_ = size;
}

FileSpan FileSpan::Within(const FileSpan &whole, uint64_t offset, uint64_t size) {
  FileSpan span;
  // An offset equal to the whole's size gives an open, 0-byte span. One past the end gives a
  // closed span.
  if (!whole.IsOpen() || offset > whole.size_)
    return span;
  span.handle_ = whole.handle_;
  span.base_ = whole.base_ + offset;
  // The size is clipped to the whole: with 100 bytes, offset 90 and size 50, the span holds 10.
  // Bases add up, so a span within a span reads the right bytes.
  span.size_ = size < whole.size_ - offset ? size : whole.size_ - offset;
  return span;
}

FileSpan FileSpan::Borrowing(intptr_t handle, uint64_t size) {
  FileSpan span;
  span.handle_ = handle;
  span.size_ = size;
  return span;
}

size_t FileSpan::ReadAt(uint64_t offset, void *into, size_t size) const {
  if (!IsOpen() || offset >= size_)
    return 0;
  // With size_ 10, offset 8 and size 5, only 2 bytes are read.
  if (size > size_ - offset)
    size = static_cast<size_t>(size_ - offset);
  uint8_t *out = static_cast<uint8_t *>(into);
  size_t done = 0;
  // ReadHandleAt may give fewer bytes than asked; the Win32 one stops at 1 GiB. So the loop
  // repeats until done or a 0.
  while (done < size) {
    size_t got = ReadHandleAt(handle_, base_ + offset + done, out + done, size - done);
    if (got == 0)
      break;
    done += got;
  }
  return done;
}

bool CopySpanTo(const FileSpan &in, FILE *out, void (*written)(uint64_t)) {
  std::vector<char> chunk(64 * 1024);
  for (uint64_t at = 0; at < in.Size();) {
    size_t got = in.ReadAt(at, chunk.data(), chunk.size());
    // A 0 before Size() is reached is a short read, and the copy fails.
    if (got == 0 || fwrite(chunk.data(), 1, got, out) != got)
      return false;
    if (written)
      written(got);
    at += got;
  }
  return fflush(out) == 0;
}
