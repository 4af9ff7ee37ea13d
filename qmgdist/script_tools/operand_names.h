// What a script's names become on the player's PC, said of every operand
// that names a file or folder (C, D, F, I, K, M, U and Z lines, in every
// section, wherever they stand on their line): a name that ends in a blank
// (Windows drops it from the file name), and one with bytes of 0x80 and
// above (SETUP.EXE reads them in the player's ANSI code page, so they name
// other files where that differs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qmgdist/script_tools/script_survey.h"

struct OperandWarning {
  uint32_t at; // the command letter
  std::string text;
  const char *kind; // "trailing-blank" or "non-ascii", as --no-warn names them
};

// The warnings about the names of `sections`, surveyed from `script`.
std::vector<OperandWarning> WarnAboutOperandNames(const std::vector<SurveyedSection> &sections,
                                                  const std::string &script);
