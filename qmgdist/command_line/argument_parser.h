// The one reader of qmgdist's command lines, for every verb of both
// programs: options before, between or after the operands, "--name value"
// and "--name=value" alike, "--" before operands that begin with "-", and
// an unknown option or verb answered with the nearest known one.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

struct OptionSpec {
  const char *name; // "--strict", "-q"
  bool takesValue;
  const char *values = nullptr; // what a value may be, for "needs a value: ..."
};

struct ParsedOption {
  std::string name; // as in its OptionSpec
  std::string value;
};

struct ParsedArguments {
  std::vector<ParsedOption> options; // in the order given
  std::vector<std::string> operands;
};

// Splits `argv` by `specs`. False, with one sentence in `report`, for an
// unknown option (naming the nearest known one), an option without its
// value, or a value given to an option that takes none.
bool ParseArguments(int argc, char **argv, const std::vector<OptionSpec> &specs, ParsedArguments &parsed,
                    std::string &report);

// The values given to the option `name`, in the order given.
std::vector<std::string> OptionValues(const ParsedArguments &parsed, const char *name);
// Whether any of `names` was given.
bool HasOption(const ParsedArguments &parsed, std::initializer_list<const char *> names);

// Prints a usage error of `verb` ("qmgdist VERB: report") and its help
// lines; returns 2, the exit status of a usage error.
int UsageError(const char *verb, const std::string &report, const char *help);

// The candidate nearest to `typed` by edit distance, compared without case,
// when it is near enough to be a likely typo; "" otherwise.
std::string NearestName(const std::string &typed, const std::vector<std::string> &candidates);

// " (did you mean X?)" for the nearest candidate, or "".
std::string DidYouMean(const std::string &typed, const std::vector<std::string> &candidates);
