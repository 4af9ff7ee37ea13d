#include "qmgdist/check/picture_check.h"

#include <vector>

#include "base/distribution_files.h"
#include "picture/dib_header.h"
#include "qmgdist/check/check_findings.h"

void CheckPicture() {
  std::string path = DistributionPath(PictureName);
  if (!IsDistributionFile(path)) {
    Find(PictureName, 0, false, "no background picture: SETUP.EXE shows a plain dialog", "picture");
    return;
  }
  // An empty or unreadable picture reads as no bytes, which the loader
  // refuses as it refuses any file too short for a BMP header.
  std::vector<unsigned char> bytes;
  ReadDistributionFile(path.c_str(), bytes);
  BmpFileLayout layout;
  DibFormat format;
  BmpCheck check = CheckBmpFile(bytes.data(), bytes.size(), layout, format);
  if (check != BmpCheck::Ok)
    Find(PictureName, 0, false, std::string("the picture loader refuses it: ") + DescribeBmpCheck(check), "picture");
}
