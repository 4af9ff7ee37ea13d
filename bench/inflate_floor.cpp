// The floor under an extraction: reads a plain ZIP archive (a package made
// with the zero key) whole into memory, then inflates every member through
// one 32 KB window and checksums it, writing nothing. What zlib alone costs
// for the package's data, for the extraction's time to be compared with.
//
//   inflate_floor PACKAGE
//
// Prints the members, the bytes inflated and the seconds. Exit status 0
// exactly when every member inflated whole with a matching CRC-32.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/whole_file.h"
#include "package/package_listing.h"
#include "package/zip_records.h"

namespace {

enum : size_t { WindowSize = 32768 };

// Inflates or copies one member's data; adds what came out to `produced`.
bool Unpack(const uint8_t *data, size_t size, uint16_t method, uint32_t crc, uint8_t *window,
            uint64_t &produced) {
  uLong running = crc32(0, nullptr, 0);
  if (method == MethodStored) {
    running = crc32(running, data, static_cast<uInt>(size));
    produced += size;
    return running == crc;
  }
  if (method != MethodDeflated)
    return false;
  z_stream stream = {};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return false;
  stream.next_in = const_cast<Bytef *>(data);
  stream.avail_in = static_cast<uInt>(size);
  int status;
  do {
    stream.next_out = window;
    stream.avail_out = WindowSize;
    status = inflate(&stream, Z_NO_FLUSH);
    size_t out = WindowSize - stream.avail_out;
    running = crc32(running, window, static_cast<uInt>(out));
    produced += out;
  } while (status == Z_OK);
  inflateEnd(&stream);
  return status == Z_STREAM_END && running == crc;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: inflate_floor PACKAGE   (a package made with the zero key)\n", argc == 1 ? stdout : stderr);
    return argc == 1 ? 0 : 2;
  }
  auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> archive;
  if (!ReadFileToEnd(argv[1], archive)) {
    fprintf(stderr, "inflate_floor: %s: cannot read it\n", argv[1]);
    return 2;
  }
  size_t size = archive.size();
  const uint8_t *bytes = archive.data();
  MemoryByteSource source(bytes, size);
  const uint8_t zero[KeyTableBytes] = {};
  std::vector<ListedMember> listed;
  std::string report;
  if (ListPackageMembers(source, zero, listed, report) != ListingStatus::Ok) {
    fprintf(stderr, "inflate_floor: %s: %s\n", argv[1], report.c_str());
    return 2;
  }
  std::vector<uint8_t> window(WindowSize);
  uint64_t produced = 0;
  unsigned members = 0, failed = 0;
  for (const ListedMember &member : listed) {
    size_t local = member.localOffset;
    if (local + LocalHeaderSize > size) {
      failed++;
      break;
    }
    size_t data = local + LocalHeaderSize + Le16(bytes + local + local::NameLength) +
                  Le16(bytes + local + local::ExtraLength);
    if (data + member.packed > size ||
        !Unpack(bytes + data, member.packed, member.method, member.crc, window.data(), produced))
      failed++;
    members++;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("%u members, %.1f MB inflated and checksummed in memory, %.3f s, %u failed\n", members, produced / 1e6,
         seconds, failed);
  return failed == 0 ? 0 : 1;
}
