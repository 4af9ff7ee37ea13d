// check's reading of every section, offered or not, every way SETUP.EXE can
// read it (qmgdist/script_tools/script_lint.h): the mistakes the trial
// installs did not show. Each is said with when SETUP.EXE would show it: in
// a section that was installed, which conditions would have to go the
// other way or which mistakes before it be mended; elsewhere, the section it
// is in, since SETUP.EXE shows it only once that one is installed. Then the
// warnings about the script's names (qmgdist/script_tools/operand_names.h).
#pragma once

#include <vector>

#include "qmgdist/check/trial_installs.h"
#include "qmgdist/script_tools/script_survey.h"

// `offersKnown` says whether the trial installs ran, so that a section they
// did not install is one SETUP.EXE does not offer now.
void FindEveryWay(const std::vector<SurveyedSection> &sections, const TrialInstalls &trial, bool offersKnown);
