/*
 * Turns the text of --key into a PackageKey. It stores the text as the name, then fills the word
 * table from one of three sources: the shared builder, zero fill, or the product builder for a
 * slot found from two characters. Only on success is the byte form then derived from that table.
 */
#include "qmgdist/packages/package_key.h"

#include <cstring>

#include "base/setup_state.h"
#include "script/product_code.h"

namespace {

// Wraps the text in double quotes, so that ab appears as "ab" in a report.
std::string Quoted(const char *text) { return std::string("\"") + text + "\""; }

} // namespace

bool ParsePackageKey(const char *text, PackageKey &key, std::string &report) {
  // The name is set before any check, so after a false return it holds the rejected text.
  key.name = text;
  if (!strcmp(text, "shared")) {
    BuildSharedKeyTable(key.table);
  } else if (!strcmp(text, "zero")) {
    memset(key.table, 0, sizeof key.table);
  } else if (strlen(text) == 2) {
    int slot = ProductCodeSlot(text[0], text[1]);
    if (slot < 0) {
      report = "--key " + Quoted(text) + ": a product code is two characters of " +
               ProductCodeAlphabet + " (upper case; no I, L, O, S or Z)";
      return false;
    }
    // A negative slot has already been refused above, so this only refuses slots that are known
    // but too high.
    if (slot >= static_cast<int>(ProductSlotCount)) {
      report = "--key " + Quoted(text) + ": the installer offers only product codes that start with 0 or 1 (slot " +
               std::to_string(slot) + " is past its " + std::to_string(ProductSlotCount) + " products)";
      return false;
    }
    BuildProductKeyTable(slot, key.table);
  } else {
    report = "--key " + Quoted(text) +
             ": expected \"shared\", \"zero\" or a two-character product code such as 01";
    return false;
  }
  // The bytes are always derived from the finished table, which keeps the two fields in step on
  // every true return.
  KeyTableBytesOf(key.table, key.bytes);
  return true;
}
