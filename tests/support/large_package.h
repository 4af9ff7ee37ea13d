// Writes a large package fast, for tests that need an install to take a
// while: stored members of cheap content (one 1 MiB block over and over),
// scrambled with a key table on the way to the file and never held in
// memory whole. Each member's CRC-32 is combined from the block's, so the
// cost is little more than writing the bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "package/scramble.h"
#include "tests/support/zip_builder.h"

class LargePackageWriter {
public:
  enum : uint32_t { BlockSize = 1024 * 1024 };

  // `members` files named DATA/PART01.BIN, DATA/PART02.BIN, ... of
  // `memberSize` bytes each, all of the same content, in a package at `path`.
  // False when the file cannot be written.
  static bool Write(const std::string &path, const uint16_t table[KeyTableWordCount], unsigned members,
                    uint32_t memberSize) {
    LargePackageWriter writer(table);
    writer.file_ = fopen(path.c_str(), "wb");
    if (!writer.file_)
      return false;
    std::string directory;
    for (unsigned i = 1; i <= members; i++)
      writer.WriteMember(MemberName(i), memberSize, directory);
    uint32_t directoryAt = static_cast<uint32_t>(writer.offset_);
    std::string end;
    Put32(end, 0x06054B50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint16_t>(members));
    Put16(end, static_cast<uint16_t>(members));
    Put32(end, static_cast<uint32_t>(directory.size()));
    Put32(end, directoryAt);
    Put16(end, 0);
    writer.Emit(directory + end);
    bool written = !writer.failed_ && fclose(writer.file_) == 0;
    writer.file_ = nullptr;
    return written;
  }

  static std::string MemberName(unsigned index) {
    char name[32];
    snprintf(name, sizeof name, "DATA/PART%02u.BIN", index);
    return name;
  }

  // The content every member is made of.
  static std::vector<uint8_t> Block() {
    std::vector<uint8_t> block(BlockSize);
    for (uint32_t i = 0; i < BlockSize; i++)
      block[i] = static_cast<uint8_t>("Quillmarsh large package filler.\r\n"[i % 34]);
    return block;
  }

private:
  explicit LargePackageWriter(const uint16_t table[KeyTableWordCount]) : block_(Block()) {
    KeyTableBytesOf(table, key_);
    blockCrc_ = crc32(0, block_.data(), BlockSize);
  }
  ~LargePackageWriter() {
    if (file_)
      fclose(file_);
  }

  static void Put16(std::string &s, uint16_t v) { ZipBuilder::Put16(s, v); }
  static void Put32(std::string &s, uint32_t v) { ZipBuilder::Put32(s, v); }

  // Scrambles `size` bytes for where they go in the file and writes them.
  void Emit(const uint8_t *data, size_t size) {
    scratch_.assign(data, data + size);
    ScrambleAt(scratch_.data(), size, offset_, key_);
    failed_ = failed_ || fwrite(scratch_.data(), 1, size, file_) != size;
    offset_ += size;
  }
  void Emit(const std::string &bytes) { Emit(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()); }

  void WriteMember(const std::string &name, uint32_t size, std::string &directory) {
    uint32_t whole = size / BlockSize, rest = size % BlockSize;
    uLong crc = crc32(0, nullptr, 0);
    for (uint32_t i = 0; i < whole; i++)
      crc = crc32_combine(crc, blockCrc_, BlockSize);
    crc = crc32_combine(crc, crc32(0, block_.data(), rest), rest);

    uint32_t headerAt = static_cast<uint32_t>(offset_);
    std::string header;
    Put32(header, 0x04034B50);
    Put16(header, 10);
    Put16(header, 0); // flags
    Put16(header, 0); // stored
    Put16(header, (12 << 11) | (30 << 5));
    Put16(header, ((2024 - 1980) << 9) | (6 << 5) | 1);
    Put32(header, static_cast<uint32_t>(crc));
    Put32(header, size);
    Put32(header, size);
    Put16(header, static_cast<uint16_t>(name.size()));
    Put16(header, 0);
    Emit(header + name);

    // Every whole block of the member lies at the same key phase, since the
    // block is a multiple of the key's 256 bytes: scrambled once, written
    // as often as needed.
    std::vector<uint8_t> scrambled = block_;
    ScrambleAt(scrambled.data(), BlockSize, offset_, key_);
    for (uint32_t i = 0; i < whole; i++)
      failed_ = failed_ || fwrite(scrambled.data(), 1, BlockSize, file_) != BlockSize;
    offset_ += uint64_t{whole} * BlockSize;
    Emit(block_.data(), rest);

    Put32(directory, 0x02014B50);
    Put16(directory, 0x0014);
    Put16(directory, 10);
    directory += header.substr(6, 24); // flags to the name's length, as in the local header
    Put16(directory, 0);               // comment
    Put16(directory, 0);               // disk
    Put16(directory, 0);               // internal attributes
    Put32(directory, 0x20);            // archive
    Put32(directory, headerAt);
    directory += name;
  }

  FILE *file_ = nullptr;
  uint8_t key_[KeyTableBytes];
  std::vector<uint8_t> block_, scratch_;
  uLong blockCrc_ = 0;
  uint64_t offset_ = 0;
  bool failed_ = false;
};
