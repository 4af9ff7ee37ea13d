// The limits of what the installer reads of a package, at their edges.
#include <gtest/gtest.h>

#include <string>

#include "qmgdist/packages/package_limits.h"

namespace {

// The member count tops out at 65535. The size must stay below 0xFFFFFFFF: 0xFFFFFFFE fits, while
// 0xFFFFFFFF and anything past 32 bits are refused rather than wrapped.
TEST(PackageLimits, MemberCountAndFileSizeAtTheirEdges) {
  struct Count {
    size_t members;
    std::string report;
  } counts[] = {
      {0, ""},
      {65535, ""},
      {65536, "65536 files and folders, but the installer reads at most 65535 members in a package"},
  };
  for (const Count &c : counts) {
    std::string report;
    // The return and the report must agree: true exactly when nothing was reported.
    EXPECT_EQ(MemberCountFits(c.members, report), c.report.empty()) << c.members;
    EXPECT_EQ(report, c.report);
  }
  struct Size {
    uint64_t size;
    bool fits;
  } sizes[] = {{0, true}, {0xFFFFFFFE, true}, {0xFFFFFFFF, false}, {uint64_t{1} << 32, false}, {~uint64_t{0}, false}};
  for (const Size &s : sizes) {
    std::string report;
    EXPECT_EQ(FileSizeFits("big.bin", s.size, report), s.fits) << s.size;
    EXPECT_EQ(report.empty(), s.fits) << report;
  }
}

} // namespace
