// Bytes read at any offset: a file open for reading (base/file_span.h) or,
// in tests and fuzzers, a block of memory. Parsers of large files (a
// bundle's program headers and payload table) read through this, so that
// they never need the whole file in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Copies up to `size` bytes at `offset` into `into`; returns how many,
  // fewer only at the end of the source or on a read error.
  virtual size_t ReadAt(uint64_t offset, void *into, size_t size) const = 0;

  // True when exactly `size` bytes at `offset` were read.
  bool ReadExactly(uint64_t offset, void *into, size_t size) const { return ReadAt(offset, into, size) == size; }
};

class MemoryByteSource : public ByteSource {
public:
  MemoryByteSource(const void *data, size_t size) : data_(static_cast<const uint8_t *>(data)), size_(size) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t offset, void *into, size_t size) const override {
    if (offset >= size_ || size == 0)
      return 0;
    size_t available = static_cast<size_t>(size_ - offset);
    size_t taken = size < available ? size : available;
    memcpy(into, data_ + offset, taken);
    return taken;
  }

private:
  const uint8_t *data_;
  size_t size_;
};
