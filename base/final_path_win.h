// What is done through a handle rather than a path: where the object it is
// open on really lies, its deletion, its times and attributes. Checking a
// path and then acting on it leaves a moment in which someone who may change
// a folder on the way can swap a link in; checking and acting on the one
// handle leaves none.
#pragma once

#include <windows.h>

#include <string>

// Texts equal without regard to case, as the file system compares names.
bool SameText(const std::wstring &a, const std::wstring &b);

// An ANSI or UTF-8 path as UTF-16, at most 1024 units, so that both kinds
// go through the same wide calls; empty when it does not convert (UTF-8
// that is not valid does not).
std::wstring WidePathOf(const char *path, bool utf8);

inline bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The final path of what `handle` is open on, in DOS form without the
// "\\?\" prefix ("C:\QMG\x", "\\host\share\x") and without a trailing
// separator ("C:" for a drive's root); empty when unknown.
std::wstring FinalPathOf(HANDLE handle);

// What `handle` is open on, asked of the handle alone: its attributes, its
// size, and its file index (what a folder's listing gives as its FileId; 0
// where the volume numbers no files). GetFileInformationByHandle tells the
// same and the volume's serial number as well, which under Wine costs a
// round trip to the mount manager, a millisecond, on every call.
struct HandleFacts {
  DWORD attributes = 0;
  ULONGLONG size = 0;
  ULONGLONG index = 0;
};
bool FactsOf(HANDLE handle, HandleFacts &facts);

// Deletes what `handle` is open on (opened with DELETE access) once the
// last handle on it is closed; for a folder, only when it is empty. False
// when that failed.
bool DeleteThroughHandle(HANDLE handle);

// Sets the last-access and last-write time (both to `written`, when not
// null) and the attributes (when not 0) of what `handle` is open on
// (opened with FILE_WRITE_ATTRIBUTES), in one call; what is not given is
// left as it is.
bool SetTimesAndAttributesThroughHandle(HANDLE handle, const FILETIME *written, DWORD attributes);

// Renames what `handle` is open on (opened with DELETE access) to `name` in
// the folder open in `folder`, where nothing of that name may be.
bool RenameThroughHandle(HANDLE handle, HANDLE folder, const std::wstring &name);

// Sets the attributes of what `handle` is open on, or clears its read-only
// attribute alone.
bool SetAttributesThroughHandle(HANDLE handle, DWORD attributes);
bool ClearReadOnlyThroughHandle(HANDLE handle);
