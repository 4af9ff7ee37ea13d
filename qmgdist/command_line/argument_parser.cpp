/*
 * Splits command lines against a list of OptionSpec and suggests near names for typos.
 * ParseArguments walks argv once. It sends plain words, a lone "-" and everything after "--" to
 * the operands, and matches the rest against the specs by the text before any "=". An unmatched
 * name fails with DidYouMean, which offers NearestName's pick by EditDistance. OptionValues and
 * HasOption then read the options in the order given, so each caller decides whether the first,
 * the last or every value counts.
 */
#include "qmgdist/command_line/argument_parser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Edits from one name to the other, without regard to case: a letter put
// in, left out, changed, or two neighbours swapped ("biuld") count one each.
size_t EditDistance(const std::string &a, const std::string &b) {
  auto same = [&](size_t i, size_t j) {
    return tolower(static_cast<unsigned char>(a[i])) == tolower(static_cast<unsigned char>(b[j]));
  };
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); i++)
    d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++)
    d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++)
    for (size_t j = 1; j <= b.size(); j++) {
      // The usual three edits: delete from a, insert into a, or substitute at a cost of 0 when the
      // letters match without regard to case.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
      // A swap of two neighbours costs one here, so "biuld" against "build" gives 1 rather than
      // the 2 that two substitutions would.
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

} // namespace

std::string NearestName(const std::string &typed, const std::vector<std::string> &candidates) {
  std::string best;
  size_t bestDistance = 0;
  for (const std::string &candidate : candidates) {
    size_t distance = EditDistance(typed, candidate);
    // A tie keeps the earlier candidate, so the list's order decides between equally near names.
    if (best.empty() || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  // A third of the name may be mistyped, and at least one letter.
  size_t allowed = std::max<size_t>(1, std::max(typed.size(), best.size()) / 3);
  // For "chek" against "check" the distance is 1 and the allowance is max(1, 5/3) = 1, so "check"
  // is offered; "xyz" against "check" is at distance 5 and gets "". An empty candidate list also
  // gives "".
  return !best.empty() && bestDistance <= allowed ? best : "";
}

std::string DidYouMean(const std::string &typed, const std::vector<std::string> &candidates) {
  std::string nearest = NearestName(typed, candidates);
  return nearest.empty() ? "" : " (did you mean " + nearest + "?)";
}

bool ParseArguments(int argc, char **argv, const std::vector<OptionSpec> &specs, ParsedArguments &parsed,
                    std::string &report) {
  // Cleared first, so options from an earlier call are never kept; on failure, whatever was read
  // before the bad argument stays in `parsed`.
  parsed = ParsedArguments();
  bool operandsOnly = false;
  for (int i = 0; i < argc; i++) {
    std::string argument = argv[i];
    // A lone "-" and any word not starting with "-" is an operand, even between options.
    if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
      parsed.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      operandsOnly = true;
      continue;
    }
    // The name is split at the first "=", so "--no-warn=a=b" gives the value "a=b"; without "=",
    // the whole argument is the name.
    size_t equals = argument.find('=');
    std::string name = argument.substr(0, equals);
    auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec &s) { return name == s.name; });
    if (spec == specs.end()) {
      std::vector<std::string> names;
      for (const OptionSpec &s : specs)
        names.push_back(s.name);
      report = "unknown option " + name + DidYouMean(name, names);
      return false;
    }
    ParsedOption option{spec->name, ""};
    if (!spec->takesValue) {
      if (equals != std::string::npos) {
        report = name + " takes no value";
        return false;
      }
    } else if (equals != std::string::npos) {
      option.value = argument.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken as the value even if it begins with "-": "--folder -q" gives
      // the value "-q".
      option.value = argv[++i];
    } else {
      report = name + " needs a value" + (spec->values ? std::string(": ") + spec->values : "");
      return false;
    }
    parsed.options.push_back(option);
  }
  return true;
}

std::vector<std::string> OptionValues(const ParsedArguments &parsed, const char *name) {
  std::vector<std::string> values;
  for (const ParsedOption &option : parsed.options)
    if (option.name == name)
      values.push_back(option.value);
  return values;
}

bool HasOption(const ParsedArguments &parsed, std::initializer_list<const char *> names) {
  for (const ParsedOption &option : parsed.options)
    for (const char *name : names)
      if (option.name == name)
        return true;
  return false;
}

int UsageError(const char *verb, const std::string &report, const char *help) {
  fprintf(stderr, "qmgdist %s: %s\n\n%s", verb, report.c_str(), help);
  return 2;
}
