/*
 * Signs a file in place with the maker's command, then proves that only a signature was added.
 * SignInPlace surveys the file before the command runs, keeping its layout and a checksum of
 * everything up to the payload's end. It then runs the command with each "%1" replaced by the
 * quoted path and surveys the file again. The result must carry a certificate table, keep the
 * checksum field and security entry where they were, have at most 7 zero bytes between the old end
 * and the new one, and give the same checksum over the old extent.
 */
#include "qmgdist/code_signing.h"

#include <cstdio>

#include "base/bundle_payload.h"
#include "base/file_span.h"

namespace {

// What a signature must leave as it was: the bytes before the certificate
// table (or the file's end), checksummed without the two fields signing
// rewrites.
struct Signed {
  // Where the payload ends and where the checksum field and security entry lie, which SignInPlace
  // compares before and after.
  ProgramLayout layout;
  uint32_t checksum = 0;
};

// Fills `survey` in three steps, each of which can fail with its own sentence: opening, reading
// the layout, and checksumming up to payloadEnd.
bool Survey(const std::string &path, Signed &survey, std::string &report) {
  FileSpan file;
  if (!file.Open(path.c_str())) {
    report = path + ": cannot be read";
    return false;
  }
  std::string reason;
  if (!ReadProgramLayout(file, survey.layout, reason)) {
    report = path + ": " + reason;
    return false;
  }
  if (!ChecksumOfFile(file, survey.layout, survey.layout.payloadEnd, survey.checksum)) {
    report = path + ": cannot be read to its end";
    return false;
  }
  return true;
}

// The signed file's bytes between the original's end and its certificate
// table: the padding signing adds, all zero.
bool OnlyPadding(const std::string &path, uint64_t from, uint64_t to) {
  FileSpan file;
  // Eight bytes hold the widest gap the check below lets through, 7, so the read never runs past
  // the buffer.
  uint8_t bytes[8];
  if (to < from || to - from > 7 || !file.Open(path.c_str()) ||
      !file.ReadExactly(from, bytes, static_cast<size_t>(to - from)))
    return false;
  // For example, an old end of 1021 and a new one of 1024 give 3 bytes, and all three must be
  // zero.
  for (uint64_t i = 0; i < to - from; i++)
    if (bytes[i] != 0)
      return false;
  return true;
}

} // namespace

bool NamesFileToSign(const std::string &command) { return command.find("%1") != std::string::npos; }

bool SignInPlace(const std::string &command, const std::string &path, std::string &report) {
  Signed before;
  if (!Survey(path, before, report))
    return false;
  std::string run;
  for (size_t at = 0; at < command.size(); at++) {
    // The index is advanced one extra place so "%1" is used up whole; any other "%" is copied
    // unchanged.
    if (command.compare(at, 2, "%1") == 0) {
      run += QuotedForShell(path);
      at++;
    } else {
      run += command[at];
    }
  }
  // Flushes qmgdist's buffered output so that it appears before anything the signing command
  // prints.
  fflush(stdout);
  int status = RunThroughShell(run);
  // A negative status means RunThroughShell could not run the command or it did not exit normally;
  // a positive one is the command's exit status.
  if (status != 0) {
    report = path + ": the signing command " +
             (status < 0 ? std::string("could not be run") : "failed (exit status " + std::to_string(status) + ")") +
             ": " + run;
    return false;
  }
  Signed after;
  if (!Survey(path, after, report)) {
    report += " after the signing command";
    return false;
  }
  // A command that exits with 0 but adds no certificate table still fails.
  if (after.layout.certificateSize == 0) {
    report = path + ": carries no signature after the signing command: " + run;
    return false;
  }
  uint32_t kept = 0;
  FileSpan file;
  // The file is checksummed again with the new layout but only up to the old payloadEnd, so the
  // added padding and table are left out while every earlier byte must match the first survey.
  if (after.layout.checksumFieldAt != before.layout.checksumFieldAt ||
      after.layout.securityEntryAt != before.layout.securityEntryAt ||
      !OnlyPadding(path, before.layout.payloadEnd, after.layout.payloadEnd) || !file.Open(path.c_str()) ||
      !ChecksumOfFile(file, after.layout, before.layout.payloadEnd, kept) || kept != before.checksum) {
    report = path + ": the signing command changed more than the signature (only a certificate table may be " +
             "added): " + run;
    return false;
  }
  return true;
}
