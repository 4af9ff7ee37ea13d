// Paths as the game maker gives them to qmgdist, and as qmgdist names them
// back: a file inside a folder joined with the platform's separator, and
// the full paths that tell whether one folder lies inside another. Both
// programs use them (check names its findings' files so); the platform's
// halves are maker_paths_posix.cpp and maker_paths_win.cpp.
#pragma once

#include <string>

// '/' on POSIX, '\' on Windows.
extern const char FolderSeparator;
// Whether `c` separates folders: '/' everywhere, '\' too on Windows.
bool IsFolderSeparator(char c);

// `name` inside `folder` as the maker typed the folder: "src" and "src/"
// both give "src/NAME" (with the platform's separator); "" gives NAME.
std::string Within(const std::string &folder, const std::string &name);

// The folder that holds `path` as typed: "." for a bare name, the root for
// a name in it.
std::string FolderOf(const std::string &path);

// The full path of `path`: on POSIX resolved through links, "" when it does
// not exist; on Windows, which names every file by its full path, made
// full without looking at the disk.
std::string FullPath(const std::string &path);

// The full path `path` has, or would have once made: for a path that does
// not exist yet, the full path of its folder and its own name. "" when its
// folder does not exist either.
std::string IntendedPath(const std::string &path);

// Whether the full path `path` is `folder` or lies below it, compared as
// the platform compares names (without regard to case on Windows).
bool Inside(const std::string &path, const std::string &folder);
