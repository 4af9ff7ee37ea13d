/*
 * Holds FileSpan's POSIX side: a read-only descriptor, closed only when owned, and pread reads
 * that leave the descriptor's own file offset alone.
 */
#include "base/file_span.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool FileSpan::Open(const char *path) {
  Close();
  int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  struct stat info;
  // open succeeds read-only on a folder, so fstat rejects it. The descriptor is closed on this
  // failure.
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(descriptor);
    return false;
  }
  Adopt(descriptor, static_cast<uint64_t>(info.st_size));
  return true;
}

void FileSpan::Close() {
  if (owned_ && handle_ != -1)
    close(static_cast<int>(handle_));
  handle_ = -1;
  owned_ = false;
  base_ = size_ = 0;
}

size_t ReadHandleAt(intptr_t handle, uint64_t offset, void *into, size_t size) {
  for (;;) {
    // A read broken by a signal is retried. Any other error returns 0, as at the end, so callers
    // see a short read.
    ssize_t got = pread(static_cast<int>(handle), into, size, static_cast<off_t>(offset));
    if (got >= 0)
      return static_cast<size_t>(got);
    if (errno != EINTR)
      return 0;
  }
}
