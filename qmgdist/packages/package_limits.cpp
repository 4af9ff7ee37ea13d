/*
 * Checks a member count and a file size against the package limits, and writes one sentence into
 * `report` only when a check fails.
 */
#include "qmgdist/packages/package_limits.h"

bool MemberCountFits(size_t members, std::string &report) {
  if (members <= PackageMemberLimit)
    return true;
  report = std::to_string(members) + " files and folders, but the installer reads at most " +
           std::to_string(PackageMemberLimit) + " members in a package";
  return false;
}

bool FileSizeFits(const std::string &path, uint64_t size, std::string &report) {
  // The test is strict, so a size equal to the limit is refused; the report therefore prints the
  // limit minus one as the largest size accepted.
  if (size < PackageSizeLimit)
    return true;
  report = path + ": " + std::to_string(size) + " bytes, but the installer reads only files below 4 GiB (at most " +
           std::to_string(PackageSizeLimit - 1) + " bytes)";
  return false;
}
