// What a build makes of its source folder: every file OUT will hold, by its
// name there, and where it comes from. Read from the script's survey
// (qmgdist/script_tools/script_survey.h): the packages Z and U lines name,
// each with the key SETUP.EXE unpacks it with (the code of the Z line's
// section, the shared key for a U line), MUSIC.QPK and COMMONUI.QPK when
// their folders are there, the files C lines copy, and SETUPBK.QBK when it
// is there; besides, the script and the two programs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qmgdist/builder/build.h"
#include "qmgdist/script_tools/script_survey.h"

struct BuildPlan {
  std::map<std::string, std::string> files; // name in OUT: the file copied there, "" for a package packed
  std::map<std::string, std::string> keys;  // package name: "shared" or the product code it is packed with
};

// Plans the build of `source`, whose script at `scriptPath` was surveyed
// into `sections`, with the programs of `options`. Returns the exit status
// so far: 0 planned; 1 when a package would be unpacked with two keys, or
// its folder is named in another case (or, under --strict, missing), each
// said as a finding on stderr; 2 for a name that would lead out of OUT,
// with one sentence in `report`.
int PlanBuild(const std::vector<SurveyedSection> &sections, const std::string &source, const std::string &scriptPath,
              const BuildOptions &options, BuildPlan &plan, std::string &report);
