/*
 * Routes every distribution file read either to the folder or, once UseBundle has accepted a
 * bundle, to the members of that one open file. UseBundle, StopUsingBundle and the three readers
 * share BundleFile, UsedBundle and Using. Using is set only after the file and table are moved in,
 * and each reader tests it before anything else.
 */
#include "base/distribution_files.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/setup_state.h"
#include "base/whole_file.h"

namespace {

FileSpan BundleFile;
Bundle UsedBundle;
bool Using = false;

// The member `path` names, when a bundle is in use.
const BundleMember *MemberAt(const char *path) {
  // SourceFolder's bytes must match exactly, case included. Only the rest of the path goes through
  // FindBundleMember's name key, so SourceFolder + "setup.ctl" looks up "setup.ctl".
  size_t folder = strlen(SourceFolder);
  if (strncmp(path, SourceFolder, folder) != 0)
    return nullptr;
  return FindBundleMember(UsedBundle, path + folder);
}

} // namespace

BundleCheck UseBundle(FileSpan &&file, std::string &reason) {
  // Stopping first means that a bundle which fails the check leaves no earlier bundle in use, and
  // the distribution falls back to the folder.
  StopUsingBundle();
  Bundle bundle;
  BundleCheck check = ReadBundle(file, bundle, reason);
  if (check == BundleCheck::Ok) {
    BundleFile = std::move(file);
    UsedBundle = std::move(bundle);
    Using = true;
  }
  return check;
}

void StopUsingBundle() {
  Using = false;
  UsedBundle = Bundle();
  BundleFile.Close();
}

bool BundleInUse() { return Using; }

PathKind DistributionFileKind(const char *path) {
  if (!Using)
    return QueryPathKind(path);
  return MemberAt(path) ? PathKind::File : PathKind::Missing;
}

bool ReadDistributionFile(const char *path, std::vector<unsigned char> &bytes) {
  if (!Using)
    return ReadWholeFile(path, bytes);
  bytes.clear();
  const BundleMember *member = MemberAt(path);
  // Like ReadWholeFile, a member that is empty or larger than UINT32_MAX fails with bytes left
  // empty.
  if (!member || member->size == 0 || member->size > UINT32_MAX)
    return false;
  try {
    bytes.resize(static_cast<size_t>(member->size));
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (BundleFile.ReadExactly(member->offset, bytes.data(), bytes.size()))
    return true;
  bytes.clear();
  return false;
}

bool OpenDistributionFile(const char *path, FileSpan &file) {
  if (!Using)
    return file.Open(path);
  const BundleMember *member = MemberAt(path);
  if (!member)
    return false;
  // The span shares BundleFile's handle, so it must not be read after StopUsingBundle closes that
  // file.
  file = FileSpan::Within(BundleFile, member->offset, member->size);
  return file.IsOpen();
}
