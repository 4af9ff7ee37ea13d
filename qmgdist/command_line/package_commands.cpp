// pack, list and extract on the command line: the key table every one of
// them names, and pack's own options.
#include <cstdlib>
#include <string>

#include "qmgdist/builder/bundle.h"
#include "qmgdist/command_line/argument_parser.h"
#include "qmgdist/command_line/verb_commands.h"
#include "qmgdist/files/maker_files.h"
#include "qmgdist/packages/extract.h"
#include "qmgdist/packages/list.h"
#include "qmgdist/packages/pack.h"

// Turns the pack, list and extract argument lists into calls of PackFolder, ListBundle or
// ListPackage, and ExtractPackage, and returns what those return as the exit status. Every keyed
// verb goes through ReadKeyedArguments, which adds --key to the verb's own options, parses once,
// checks the operand count and reads the key into a PackageKey. pack then checks --level and
// --threads with TakeNumber. A failure leaves a one-sentence report, which UsageError prints with
// that verb's help text.
const char PackHelp[] =
    "  pack [--strict] [--level N] [--threads N] --key KEY FOLDER PACKAGE\n"
    "                  make a package from a folder tree: every file deflated at\n"
    "                  level N (0 to 9, default 6; stored when that does not make\n"
    "                  it smaller), with its modification time and read-only\n"
    "                  attribute, every folder as an entry of its own, members in\n"
    "                  name order, on N threads (default: one per processor; the\n"
    "                  package is the same for any number). Warns, one\n"
    "                  line per name, about names that SETUP.EXE would change,\n"
    "                  merge with another or cannot make, and about an empty\n"
    "                  FOLDER; --strict makes any warning fail (exit 1, no\n"
    "                  package written). Refuses more than 65535 members and\n"
    "                  files of 4 GiB or more, which SETUP.EXE cannot read. A\n"
    "                  PACKAGE inside FOLDER is left out.\n";

const char ListHelp[] =
    "  list --key KEY PACKAGE\n"
    "                  show the members of a package: size, packed size, method,\n"
    "                  modification time, DOS attributes (r read-only, h hidden,\n"
    "                  s system, d folder, a archive) and name.\n"
    "  list BUNDLE     show what a bundle (see bundle) carries: its program and\n"
    "                  every file with its size, whether it is whole, and\n"
    "                  whether it is signed.\n";

const char ExtractHelp[] =
    "  extract --key KEY PACKAGE FOLDER\n"
    "                  unpack a package into FOLDER exactly as SETUP.EXE does, then\n"
    "                  print each folder and file made (\"folder PATH\", \"file PATH\")\n"
    "                  and, last, \"result: N\", the installer's result code:\n"
    "                     0 every member unpacked, every CRC matching\n"
    "                     1 warnings: backslashes in names, bytes before the archive,\n"
    "                       a member of an unknown method left empty, a name cut\n"
    "                       short, or a package without members\n"
    "                     2 a member failed: CRC mismatch, damaged data, or a name\n"
    "                       or folder that cannot be made\n"
    "                     3 the archive is damaged, or FOLDER cannot be made\n"
    "                     4 not enough memory for the buffers\n"
    "                     6 not enough memory while inflating\n"
    "                     9 not a package under this key table\n"
    "                    50 a file could not be created or written (the work stops\n"
    "                       when a write fails)\n"
    "                    51 the archive ends early: it is truncated\n"
    "                    76 PACKAGE.pk, tried after PACKAGE, is a folder\n"
    "                  SETUP.EXE stops the product's installation for any result\n"
    "                  but 0. Exit 0 for result 0, 1 for any other result, 2 when\n"
    "                  PACKAGE cannot be opened.\n";

namespace {

// Used both as the description of --key's value and in the report when --key is missing, so the
// two always read alike.
const char KeyValues[] = "shared, zero or a product code such as 01";

// The arguments of a package verb: "--key K" once, the verb's own options,
// and exactly `operandCount` operands. False, with one sentence in
// `report`, for anything else.
bool ReadKeyedArguments(int argc, char **argv, std::vector<OptionSpec> specs, size_t operandCount,
                        ParsedArguments &parsed, PackageKey &key, std::string &report) {
  // specs is taken by value, so adding --key here leaves the caller's list unchanged, and each
  // caller can leave --key out of its own list.
  specs.push_back({"--key", true, KeyValues});
  if (!ParseArguments(argc, argv, specs, parsed, report))
    return false;
  std::vector<std::string> keys = OptionValues(parsed, "--key");
  if (keys.empty()) {
    report = std::string("--key is required: ") + KeyValues;
    return false;
  }
  if (keys.size() > 1) {
    report = "--key is given twice";
    return false;
  }
  // Operands are counted once options are taken out. For example, "extract --key shared A.QPK"
  // gives "expected 2 arguments besides --key, got 1".
  if (parsed.operands.size() != operandCount) {
    report = "expected " + std::to_string(operandCount) + " arguments besides --key, got " +
             std::to_string(parsed.operands.size());
    return false;
  }
  // The key text is read last, only after the shape of the arguments is known to be right.
  return ParsePackageKey(keys[0].c_str(), key, report);
}

// The number given to `name`, from `lowest` to `highest`.
bool TakeNumber(const ParsedArguments &parsed, const char *name, long lowest, long highest, long &value,
                std::string &report) {
  // Each time the option appears it is checked, so every repeat must be valid, and value ends as
  // the last one. With no occurrence, value keeps the default the caller put in it and the result
  // is true.
  for (const std::string &text : OptionValues(parsed, name)) {
    char *end = nullptr;
    // For empty text, strtol is not called and end stays null; the test below short-circuits
    // before it reads *end. A nonzero *end means characters follow the digits: "4x" fails and "4"
    // passes. An overflow gives LONG_MAX, which is above highest and so fails too.
    value = text.empty() ? -1 : strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < lowest || value > highest) {
      report = std::string(name) + " takes a number from " + std::to_string(lowest) + " to " +
               std::to_string(highest);
      return false;
    }
  }
  return true;
}

} // namespace

int RunPack(int argc, char **argv, const char *) {
  ParsedArguments parsed;
  PackageKey key;
  std::string report;
  PackOptions options;
  // Starts from PackOptions' defaults, so a level or thread count that is not given keeps them.
  long level = options.level, threads = options.threads;
  // The calls short-circuit: the range checks run only after parsing has succeeded, and the first
  // failure's report is the one shown.
  if (!ReadKeyedArguments(argc, argv,
                          {{"--strict", false}, {"--level", true, "a number from 0 to 9"},
                           {"--threads", true, "a number from 1 to 256"}},
                          2, parsed, key, report) ||
      !TakeNumber(parsed, "--level", 0, 9, level, report) || !TakeNumber(parsed, "--threads", 1, 256, threads, report))
    return UsageError("pack", report, PackHelp);
  options.strict = HasOption(parsed, {"--strict"});
  // The ranges 0 to 9 and 1 to 256 were checked above, so these narrowing casts keep the value
  // exactly.
  options.level = static_cast<int>(level);
  options.threads = static_cast<unsigned>(threads);
  // FOLDER is operand 0 and PACKAGE is operand 1, as in the usage line.
  return PackFolder(SourcePathFromArgument(parsed.operands[0].c_str()),
                    SourcePathFromArgument(parsed.operands[1].c_str()), key, options, "", true);
}

int RunList(int argc, char **argv, const char *) {
  ParsedArguments parsed;
  PackageKey key;
  std::string report;
  // Without a key, a program is listed as a bundle; anything else is taken
  // for a package, which needs its key.
  if (ParseArguments(argc, argv, {{"--key", true, KeyValues}}, parsed, report) && parsed.options.empty() &&
      parsed.operands.size() == 1) {
    // A negative result means the file was not listed as a bundle, so control falls through to the
    // package reading. Any other value is the exit status.
    int listed = ListBundle(parsed.operands[0]);
    if (listed >= 0)
      return listed;
  }
  // The arguments are read again under the keyed rules. A package given without --key therefore
  // ends here with "--key is required".
  if (!ReadKeyedArguments(argc, argv, {}, 1, parsed, key, report))
    return UsageError("list", report, ListHelp);
  return ListPackage(parsed.operands[0], key);
}

int RunExtract(int argc, char **argv, const char *) {
  ParsedArguments parsed;
  PackageKey key;
  std::string report;
  // extract has no options of its own. Its operands are PACKAGE then FOLDER, the reverse of pack's
  // order.
  if (!ReadKeyedArguments(argc, argv, {}, 2, parsed, key, report))
    return UsageError("extract", report, ExtractHelp);
  return ExtractPackage(parsed.operands[0], parsed.operands[1], key);
}
