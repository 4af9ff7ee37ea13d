// The members of a package as its central directory lists them, read by the
// extraction's own directory walk (package/central_directory.h) through the
// descrambling layer: the directory SETUP.EXE would unpack, found as it
// finds it (prepended bytes allowed for), entry after entry until one is
// missing. Every field is read within the package's bytes; a damaged
// directory is a report, never a read past them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "package/scramble.h"

struct ListedMember {
  std::string name; // as stored in the central directory
  uint32_t size = 0, packed = 0, crc = 0;
  uint32_t localOffset = 0; // of its local header, as recorded
  uint16_t method = 0, dosDate = 0, dosTime = 0;
  uint8_t attributes = 0; // the low byte of the external attributes
};

enum class ListingStatus {
  Ok,          // an archive without members too
  NotAPackage, // no end record under this key table
  Damaged,     // the directory is not where the end record says, or an entry is cut or missing
};

// Lists the package in `package`, scrambled with `key`. Anything but Ok
// comes with one phrase in `report` (without the package's name); Damaged
// keeps the members read before the damage.
ListingStatus ListPackageMembers(const ByteSource &package, const uint8_t key[KeyTableBytes],
                                 std::vector<ListedMember> &members, std::string &report);
