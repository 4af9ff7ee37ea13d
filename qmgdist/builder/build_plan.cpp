#include "qmgdist/builder/build_plan.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/path_rules.h"
#include "base/setup_state.h"
#include "qmgdist/files/maker_files.h"
#include "qmgdist/files/maker_paths.h"
#include "script/product_code.h"

namespace {

const char ScriptName[] = "SETUP.CTL";
const char SetupName[] = "SETUP.EXE";
const char UninstallerName[] = "UNSETUP.EXE";
const char PictureName[] = "SETUPBK.QBK";

// A package the script names, and the key SETUP.EXE unpacks it with.
struct PackageUse {
  std::string key; // "shared" or a product code
  int line;
};

// A name build can write into OUT: one plain file name, never a path that
// could lead out of the folder.
bool IsOneFileName(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// A name of the script as a file of the source folder.
std::string NameOnDisk(const std::string &name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool IsSourceFolder(const std::string &path) { return IsFolderItself(SourcePathFromArgument(path)); }

// The entry of `folder` that is a folder whose name equals `name` without
// regard to case, but is not `name`; "" for none.
std::string FolderInOtherCase(const std::string &folder, const std::string &name) {
  std::vector<SourceEntry> entries;
  std::string report, wanted = SourcePathFromArgument(name);
  ListSourceFolder(SourcePathFromArgument(folder), entries, report);
  for (const SourceEntry &entry : entries)
    if (entry.kind == SourceKind::Folder && entry.name != wanted && UpperAscii(entry.name) == UpperAscii(wanted))
      return entry.name;
  return "";
}

// The packages of the script, by upper-cased name; a package two keys
// would unpack is said on stderr, and makes `conflicts` count.
std::map<std::string, PackageUse> PackagesOf(const std::vector<SurveyedSection> &sections,
                                             const std::string &scriptPath, int &conflicts) {
  std::map<std::string, PackageUse> packages;
  for (const SurveyedSection &section : sections) {
    bool offerable = section.slot >= 0 && section.slot < static_cast<int>(ProductSlotCount);
    for (const SurveyedCommand &command : section.commands) {
      if (command.letter != 'Z' && command.letter != 'U')
        continue;
      // A Z line of a section no code of which is offered is never unpacked.
      std::string key = command.letter == 'U' ? "shared" : offerable ? std::string(section.code, 2) : "";
      if (key.empty())
        continue;
      auto known = packages.emplace(UpperAscii(command.operand), PackageUse{key, command.line}).first;
      if (known->second.key == key)
        continue;
      fprintf(stderr,
              "%s:%d: error: %s is unpacked with the %s key here and with the %s key at line %d: one package "
              "cannot serve both\n",
              scriptPath.c_str(), command.line, command.operand.c_str(), key.c_str(), known->second.key.c_str(),
              known->second.line);
      conflicts++;
    }
  }
  return packages;
}

} // namespace

int PlanBuild(const std::vector<SurveyedSection> &sections, const std::string &source, const std::string &scriptPath,
              const BuildOptions &options, BuildPlan &plan, std::string &report) {
  int conflicts = 0;
  std::map<std::string, PackageUse> packages = PackagesOf(sections, scriptPath, conflicts);
  if (conflicts > 0)
    return 1;
  std::set<std::string> copies;
  for (const SurveyedSection &section : sections)
    for (const SurveyedCommand &command : section.commands)
      if (command.letter == 'C')
        copies.insert(FirstOperand(command));
  for (const std::string &copy : copies)
    if (!IsOneFileName(copy)) {
      report = scriptPath + ": C=" + copy +
               ": build copies only files that lie in the source folder itself, named without a path";
      return 2;
    }
  for (const auto &package : packages)
    if (!IsOneFileName(package.first)) {
      report = scriptPath + ":" + std::to_string(package.second.line) + ": " + package.first +
               ": a package is named without a path";
      return 2;
    }

  plan.files[ScriptName] = scriptPath;
  plan.files[SetupName] = options.setup;
  plan.files[UninstallerName] = options.uninstaller;
  if (IsFile(SourcePathFromArgument(Within(source, PictureName))))
    plan.files[PictureName] = Within(source, PictureName);
  for (const std::string &copy : copies) {
    std::string upper = UpperAscii(copy);
    if (upper == UninstallerName || upper == SetupName)
      continue;
    // A missing file is left to check, which names the line.
    std::string path = Within(source, NameOnDisk(copy));
    if (IsFile(SourcePathFromArgument(path)))
      plan.files[copy] = path;
  }
  for (const auto &package : packages)
    plan.keys[package.first] = package.second.key;
  for (std::string shared : {"MUSIC.QPK", "COMMONUI.QPK"})
    if (!plan.keys.count(shared) && IsSourceFolder(Within(source, shared.substr(0, shared.rfind('.')))))
      plan.keys[shared] = "shared";

  int misnamed = 0;
  for (const auto &package : plan.keys) {
    std::string folder = package.first.substr(0, package.first.rfind('.'));
    if (IsSourceFolder(Within(source, folder))) {
      plan.files[package.first] = "";
      continue;
    }
    auto use = packages.find(package.first);
    std::string where = scriptPath + ":" + std::to_string(use == packages.end() ? 0 : use->second.line);
    std::string other = FolderInOtherCase(source, folder);
    if (!other.empty()) {
      fprintf(stderr,
              "%s: error: %s: no folder %s to pack it from; did you mean %s? Package folders are found "
              "by their exact name: rename it %s/\n",
              where.c_str(), package.first.c_str(), Within(source, folder + "/").c_str(),
              Within(source, other + "/").c_str(), folder.c_str());
      misnamed++;
    } else if (std::find(options.noWarn.begin(), options.noWarn.end(), "no-folder") == options.noWarn.end()) {
      fprintf(stderr, "%s: warning: %s: no folder %s to pack it from; it is left out [no-folder]\n", where.c_str(),
              package.first.c_str(), Within(source, folder + "/").c_str());
      if (options.strict)
        misnamed++;
    }
  }
  return misnamed > 0 ? 1 : 0;
}
