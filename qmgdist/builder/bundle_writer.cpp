/*
 * StageBundle lists the distribution's files, sets the top-level SETUP.EXE aside as the head,
 * rejects what a bundle cannot carry, sorts the members by name, strips the head's certificate,
 * and signs a copy of an unsigned UNSETUP.EXE when a signing command is given. It then writes
 * bundle.exe in a staging folder beside `out`, reads it back, and signs and rereads it.
 * PutBundleInPlace replaces `out` with it; every failure after the staging folder exists discards
 * it. A bundle is the head, BundleHeadMagic, the members' bytes in name order, their table,
 * padding and a trailer whose last four bytes checksum everything before them.
 */
#include "qmgdist/builder/bundle_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "base/bundle_payload.h"
#include "base/file_span.h"
#include "base/little_endian.h"
#include "base/path_rules.h"
#include "base/whole_file.h"
#include "qmgdist/builder/code_signing.h"
#include "qmgdist/builder/program_identity.h"
#include "qmgdist/builder/staged_folder.h"
#include "qmgdist/files/maker_files.h"
#include "qmgdist/files/maker_paths.h"

namespace {

const char SetupName[] = "SETUP.EXE";
const char UninstallerName[] = "UNSETUP.EXE";
// One buffer of 1 MiB is made in WriteBundle and reused for every member.
const size_t CopyChunk = 1 << 20;

struct FileCloser {
  void operator()(FILE *file) const { fclose(file); }
};
using OpenFile = std::unique_ptr<FILE, FileCloser>;

// Every file below `folder`, by its name in the distribution ("\" between
// folders, names in qmgdist's form, as packages hold them); the program at
// the top named SETUP.EXE goes to `setup`.
bool ListFiles(const std::string &folder, const std::string &prefix, std::vector<BundleSourceFile> &files,
               std::string &setup, std::string &report) {
  // prefix grows per level: a file A.QPK in folder DATA is listed as "DATA\A.QPK".
  std::vector<SourceEntry> entries;
  if (!ListSourceFolder(folder, entries, report))
    return false;
  for (const SourceEntry &entry : entries) {
    std::string path = Within(folder, entry.name);
    if (entry.kind == SourceKind::Folder) {
      if (!ListFiles(path, prefix + entry.name + "\\", files, setup, report))
        return false;
    } else if (entry.kind != SourceKind::File) {
      report = path + ": a link or device; a bundle carries files and folders only";
      return false;
    } else if (prefix.empty() && UpperAscii(entry.name) == SetupName) {
      setup = path;
    } else {
      files.push_back({prefix + entry.name, path, entry.size});
    }
  }
  return true;
}

// Reads a file of the distribution, named in the platform's form.
bool ReadAll(const std::string &path, std::vector<uint8_t> &bytes, std::string &report) {
  OpenFile file(OpenSourceFile(path));
  if (file && ReadToEnd(file.get(), bytes))
    return true;
  report = path + ": cannot read: " + LastSystemReason();
  return false;
}

// The bundle's head: SETUP.EXE's image without a certificate table it may
// carry (the bundle is signed as a whole, or not at all), its security
// directory entry cleared.
bool ReadHead(const std::string &path, std::vector<uint8_t> &head, ProgramLayout &layout, std::string &report) {
  if (!ReadAll(path, head, report))
    return false;
  MemoryByteSource source(head.data(), head.size());
  Bundle already;
  std::string reason;
  switch (ReadBundle(source, already, reason)) {
  case BundleCheck::NoPayload:
    break;
  case BundleCheck::Ok:
    report = path + ": is a bundle already; bundle its distribution folder instead";
    return false;
  case BundleCheck::Damaged:
    report = path + ": " + reason;
    return false;
  }
  layout = already.program;
  // layout is changed to describe the truncated head that WriteBundle writes; table offsets count
  // from imageEnd.
  head.resize(static_cast<size_t>(layout.imageEnd));
  // A securityEntryAt of 0 means there is no entry; the 8 bytes cleared are the entry's address
  // and size.
  if (layout.securityEntryAt)
    memset(&head[static_cast<size_t>(layout.securityEntryAt)], 0, 8);
  layout.payloadEnd = layout.imageEnd;
  layout.certificateSize = 0;
  return true;
}

// A program that carries a signature already. Build signs the folder's
// programs before it bundles them: an uninstaller signed again would get
// another signing time once a second has passed, and the bundle would
// carry other bytes than the folder.
bool Signed(const std::string &path) {
  FileSpan file;
  ProgramLayout layout;
  std::string reason;
  return file.Open(path.c_str()) && ReadProgramLayout(file, layout, reason) && layout.certificateSize > 0;
}

// Writes and checksums the bundle's bytes as they go.
class BundleOutput {
public:
  BundleOutput(FILE *file, const ProgramLayout &layout) : file_(file), sum_(layout) {}
  bool Write(const void *data, size_t size) {
    // Offset comes from the checksum, so it counts the bytes handed to Write, whether or not
    // fwrite succeeded.
    sum_.Add(static_cast<const uint8_t *>(data), size);
    return fwrite(data, 1, size, file_) == size;
  }
  uint64_t Offset() const { return sum_.Offset(); }
  uint32_t Checksum() const { return sum_.Value(); }

private:
  FILE *file_;
  BundleChecksum sum_;
};

bool CopyMember(BundleOutput &output, const BundleSourceFile &member, std::vector<uint8_t> &chunk,
                std::string &report) {
  OpenFile file(OpenSourceFile(member.path));
  if (!file) {
    report = member.path + ": cannot read: " + LastSystemReason();
    return false;
  }
  uint64_t copied = 0;
  size_t got;
  while ((got = fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    if (!output.Write(chunk.data(), got)) {
      report = "cannot write the bundle: " + LastSystemReason();
      return false;
    }
    copied += got;
  }
  // The table entry already holds the size seen when listing, so a file that grew or shrank since
  // then fails here instead of making a bundle whose table disagrees with its bytes.
  if (ferror(file.get()) || copied != member.size) {
    report = member.path + ": changed while it was read";
    return false;
  }
  return true;
}

bool WriteBundle(const std::vector<uint8_t> &head, const ProgramLayout &layout,
                 const std::vector<BundleSourceFile> &members, const std::string &path, std::string &report) {
  OpenFile file(fopen(path.c_str(), "wb"));
  if (!file) {
    report = path + ": cannot write: " + LastSystemReason();
    return false;
  }
  BundleOutput output(file.get(), layout);
  std::vector<uint8_t> chunk(CopyChunk);
  std::string table;
  bool written = output.Write(head.data(), head.size()) && output.Write(BundleHeadMagic, BundleHeadSize);
  for (size_t i = 0; written && i < members.size(); i++) {
    // The entry is recorded before the copy, at the offset past the head: for the first member
    // that is BundleHeadSize, since the magic follows the image.
    AppendBundleEntry(table, members[i].name, output.Offset() - layout.imageEnd, members[i].size);
    if (!CopyMember(output, members[i], chunk, report))
      return false;
  }
  uint64_t tableOffset = output.Offset() - layout.imageEnd;
  written = written && output.Write(table.data(), table.size());
  std::vector<uint8_t> padding(BundlePadding(layout.imageEnd, output.Offset() - layout.imageEnd), 0);
  written = written && output.Write(padding.data(), padding.size());
  uint8_t trailer[BundleTrailerSize];
  // The payload's length runs from imageEnd to the end of the trailer, so it counts the trailer
  // too.
  uint64_t payloadLength = output.Offset() + BundleTrailerSize - layout.imageEnd;
  FillBundleTrailer(trailer, static_cast<uint32_t>(members.size()), payloadLength, tableOffset,
                    static_cast<uint32_t>(table.size()));
  // Only the trailer's bytes before the checksum go through output, so they are summed; the
  // checksum itself is then written with plain fwrite and is not part of its own sum.
  written = written && output.Write(trailer, TrailerChecksum);
  PutLe32(trailer + TrailerChecksum, output.Checksum());
  written = written && fwrite(trailer + TrailerChecksum, 1, 4, file.get()) == 4;
  // fflush and fclose are checked so a write error that shows only at close fails the build;
  // release keeps FileCloser from closing the file a second time.
  if (!written || fflush(file.get()) != 0 || fclose(file.release()) != 0) {
    report = path + ": cannot write: " + LastSystemReason();
    return false;
  }
  return true;
}

// The bundle read back as SETUP.EXE reads it: every check passes and the
// table holds what was written.
bool CheckWritten(const std::string &path, const std::vector<BundleSourceFile> &members, std::string &report) {
  FileSpan file;
  Bundle bundle;
  std::string reason;
  if (!file.Open(path.c_str()) || ReadBundle(file, bundle, reason) != BundleCheck::Ok) {
    report = path + ": the bundle written does not read back: " + (reason.empty() ? "cannot open it" : reason);
    return false;
  }
  // Members are compared pairwise in order, which holds because StageBundle sorted them before
  // writing.
  bool same = bundle.members.size() == members.size();
  for (size_t i = 0; same && i < members.size(); i++)
    same = bundle.members[i].name == members[i].name && bundle.members[i].size == members[i].size;
  if (!same) {
    report = path + ": the bundle written does not hold the distribution's files";
    return false;
  }
  return true;
}

// The size of a file named in the command line's form, 0 when it cannot be
// looked at.
uint64_t SizeOf(const std::string &path) { return InspectSourcePath(SourcePathFromArgument(path)).size; }

bool Fail(StagedBundle &staged, int &status, int code) {
  DiscardStagedBundle(staged);
  status = code;
  return false;
}

} // namespace

bool MayReplaceBundle(const std::string &out, std::string &report) {
  SourceEntry there = InspectSourcePath(SourcePathFromArgument(out));
  // A missing `out` is accepted only when the lookup left ENOENT in errno; any other reason it
  // cannot be seen is reported.
  if (there.kind == SourceKind::Missing) {
    if (errno == ENOENT)
      return true;
    report = out + ": " + LastSystemReason();
    return false;
  }
  bool folder = there.kind == SourceKind::Folder;
  FileSpan file;
  ProgramLayout layout;
  std::string reason;
  char head[BundleHeadSize];
  // A file is replaced only when it reads as a program whose bytes at imageEnd match
  // BundleHeadMagic.
  if (!folder && file.Open(out.c_str()) && ReadProgramLayout(file, layout, reason) &&
      file.ReadExactly(layout.imageEnd, head, sizeof head) && memcmp(head, BundleHeadMagic, sizeof head) == 0)
    return true;
  report = out + ": is " + (folder ? "a folder" : "no bundle") +
           "; a bundle replaces only a bundle (remove it, or name another file)";
  return false;
}

bool StageBundle(const std::string &distribution, const std::string &out, const BundleOptions &options,
                 StagedBundle &staged, std::string &report, int &status) {
  // Resetting here makes every early return below report 2.
  staged = StagedBundle();
  status = 2;
  std::string setup;
  if (!ListFiles(SourcePathFromArgument(distribution), "", staged.members, setup, report))
    return false;
  if (setup.empty()) {
    report = distribution + ": holds no " + SetupName + " to bundle its files with";
    return false;
  }
  if (!IsProjectProgram(setup, SetupName, options.x86_64Twin, report))
    return false;
  std::string outFolder = FullPath(FolderOf(out));
  if (outFolder.empty()) {
    report = out + ": its folder does not exist";
    return false;
  }
  if (Inside(outFolder, FullPath(distribution))) {
    report = out + ": lies inside the distribution " + distribution + ", whose files it would carry";
    return false;
  }
  if (staged.members.size() > BundleMemberLimit) {
    report = distribution + ": " + std::to_string(staged.members.size()) + " files; a bundle carries at most " +
             std::to_string(static_cast<unsigned>(BundleMemberLimit));
    return false;
  }
  std::set<std::string> keys;
  for (const BundleSourceFile &member : staged.members) {
    // Two names with the same BundleNameKey are refused, since they differ only in case.
    if (member.name.size() > BundleNameLimit || !keys.insert(BundleNameKey(member.name)).second) {
      report = Within(distribution, member.name) + (member.name.size() > BundleNameLimit
                                                        ? ": the name is too long for a bundle"
                                                        : ": another file has the same name but for case");
      return false;
    }
  }
  // Sorted by byte order after the checks, so for example "B" comes before "a".
  std::sort(staged.members.begin(), staged.members.end(),
            [](const BundleSourceFile &a, const BundleSourceFile &b) { return a.name < b.name; });

  std::vector<uint8_t> head;
  ProgramLayout layout;
  if (!ReadHead(setup, head, layout, report))
    return false;
  // The folder's size counts SETUP.EXE whole, with any certificate, and the members as listed
  // before signing.
  staged.distributionSize = InspectSourcePath(setup).size;
  for (const BundleSourceFile &member : staged.members)
    staged.distributionSize += member.size;

  if (!MakeStagingFolder(out, staged.folder, report))
    return false;
  if (!options.sign.empty()) {
    for (BundleSourceFile &member : staged.members) {
      // member.name carries its folder prefix, so only an UNSETUP.EXE at the top matches; it is
      // signed as a copy in the staging folder and the distribution's file stays untouched.
      if (UpperAscii(member.name) != UninstallerName || Signed(member.path))
        continue;
      std::string copy = Within(staged.folder, UninstallerName);
      if (!CopyFileInto(member.path, SourcePathFromArgument(copy), report))
        return Fail(staged, status, 2);
      // A failed copy is a file error (2); a failed signing is 1.
      if (!SignInPlace(options.sign, copy, report))
        return Fail(staged, status, 1);
      member.path = SourcePathFromArgument(copy);
      member.size = SizeOf(copy);
    }
  }
  staged.file = Within(staged.folder, "bundle.exe");
  if (!WriteBundle(head, layout, staged.members, staged.file, report) ||
      !CheckWritten(staged.file, staged.members, report))
    return Fail(staged, status, 2);
  // After signing, the bundle is read back again; a failure at either step counts as a signing
  // failure, status 1.
  if (!options.sign.empty() && !SignInPlace(options.sign, staged.file, report))
    return Fail(staged, status, 1);
  if (!options.sign.empty() && !CheckWritten(staged.file, staged.members, report))
    return Fail(staged, status, 1);
  // Taken after signing, so the size includes any certificate table.
  staged.size = SizeOf(staged.file);
  status = 0;
  return true;
}

bool PutBundleInPlace(StagedBundle &staged, const std::string &out, std::string &report) {
  // The staging folder is discarded whether or not the replacement succeeded.
  if (!ReplaceFileWith(SourcePathFromArgument(staged.file), SourcePathFromArgument(out))) {
    report = out + ": cannot put the bundle in place: " + LastSystemReason();
    DiscardStagedBundle(staged);
    return false;
  }
  DiscardStagedBundle(staged);
  return true;
}

void DiscardStagedBundle(StagedBundle &staged) {
  // An empty folder means no staging folder was made, so nothing is removed.
  if (!staged.folder.empty())
    DiscardFolder(staged.folder);
  staged.folder.clear();
  staged.file.clear();
}
