// qmgdist build: a distribution folder from a source folder. The source
// holds SETUP.CTL, one folder per package (named after the package without
// its extension), and the files the C lines copy and SETUPBK.QBK as they
// are. The script is checked first; then every package is packed with the
// key SETUP.EXE will unpack it with, the files are copied, SETUP.EXE and
// UNSETUP.EXE put in, the script stamped, and the result checked, all in a
// staging folder beside OUT that takes OUT's place only when everything
// succeeded (and the bundle's place, with --bundle).
#pragma once

#include <string>
#include <vector>

struct BuildOptions {
  bool clean = false;              // OUT may be any distribution folder
  bool strict = false;             // warnings fail, as for check
  bool quiet = false;              // findings and failures only
  bool x86_64Twin = false;         // the x86_64 twins of the programs (tests only)
  std::string setup, uninstaller;  // "" for the programs shipped beside qmgdist
  std::string sign;                // the signing command, or ""
  std::string bundle;              // the bundle to make of OUT as well, or ""
  std::vector<std::string> noWarn; // kinds of warning left out, as for check
};

// Builds `out` from `source`; check runs as qmgdist-check beside
// `program`, qmgdist's own argv[0]. Returns build's exit status: 0 built and checked; 1 the script
// or check found an error (or, under `strict`, a warning), a package two
// keys would unpack or a package folder named in another case, or signing
// failed; 2 a file error, a program that is not the project's, or an OUT
// holding files the build does not make. OUT is left as it was unless 0.
int BuildDistribution(const std::string &source, const std::string &out, BuildOptions options, const char *program);
