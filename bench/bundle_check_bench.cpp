// Times the check SETUP.EXE makes of a bundle before its dialog opens: its
// file opened, the program's headers and the payload's table read, and the
// checksum run over every byte (UseBundle, base/distribution_files.h), the
// same code SETUP.EXE runs.
//
//   bundle_check_bench BUNDLE
//
// Prints one line "SECONDS BYTES" for one check; exit 1 when the bundle
// does not pass it. tools/bench-bundle.sh runs it, natively and under Wine.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "base/distribution_files.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: bundle_check_bench BUNDLE\n", stderr);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  FileSpan file;
  std::string reason;
  uint64_t size = file.Open(argv[1]) ? file.Size() : 0;
  BundleCheck check = size ? UseBundle(std::move(file), reason) : BundleCheck::Damaged;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (check != BundleCheck::Ok) {
    fprintf(stderr, "bundle_check_bench: %s: %s\n", argv[1], reason.empty() ? "cannot open it" : reason.c_str());
    return 1;
  }
  printf("%.4f %llu\n", seconds, static_cast<unsigned long long>(size));
  return 0;
}
