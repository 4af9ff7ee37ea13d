// check of the products a script offers and the packages they unpack: a
// product SETUP.EXE will not offer, and why; two sections of one code; and
// every package a section names (and the shared ones), unpacked on the dry
// machine by the installer's own extraction with the key SETUP.EXE will
// use, saying which key it was made with when that is another, which of its
// members the installer refuses or cannot place, and what the installer
// does to its members' names.
#pragma once

#include <vector>

#include "qmgdist/script_tools/script_survey.h"

void CheckSectionsAndPackages(const std::vector<SurveyedSection> &sections);
