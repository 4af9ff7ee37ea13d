// Win32 file operations of SETUP.EXE.
#include "base/file_system.h"

#include <direct.h>
#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "base/distribution_files.h"
#include "base/file_span.h"
#include "base/held_folder.h"
#include "base/install_progress.h"
#include "base/scoped_handles.h"

const char PathSeparator = '\\';

PathKind QueryPathKind(const char *path) {
  QuietDriveErrors quiet;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

EntryKind QueryEntryKind(const char *path) {
  QuietDriveErrors quiet;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return EntryKind::Missing;
  // A junction or mount point also carries the directory bit, so the reparse bit is tested first
  // and wins.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return EntryKind::Link;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

bool MakeFolder(const char *path) { return _mkdir(path) == 0; }

// A notification names a path; it tells the shell to look, and changes
// nothing on the disk.
void NotifyFolderMade(const char *path) { SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, path, nullptr); }

void CopyFileReplacing(const char *source, const char *destination) {
  QuietDriveErrors quiet;
  FileSpan in;
  if (!OpenDistributionFile(source, in))
    return;
  HeldFolder folder;
  std::string name;
  // The source is opened first, so an unreadable source leaves whatever lies at the destination
  // untouched.
  FILE *out = HoldParentOf(destination, folder, name) ? folder.Replace(name.c_str()) : nullptr;
  if (!out)
    return;
  bool copied = CopySpanTo(in, out, CountBytesWritten);
  // The copy keeps the source's last-write time, as copies do; a member of
  // a bundle, the bundle's.
  FILETIME written;
  // Only the last-write time is copied; null creation and access times leave those unchanged.
  // _get_osfhandle gives the Win32 handle of the stream's descriptor.
  if (copied && GetFileTime(reinterpret_cast<HANDLE>(in.Native()), nullptr, nullptr, &written))
    SetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))), nullptr, nullptr, &written);
  fclose(out);
  // A partial copy is removed by name through the same held folder, once the stream is closed.
  if (!copied)
    folder.Delete(name.c_str());
}

bool AnsiToUtf8(const char *ansi, char *utf8, size_t capacity) {
  wchar_t wide[1024];
  // The conversion goes through UTF-16. A path needing more than 1024 units, terminator included,
  // or a result larger than capacity makes a call return 0, so the result is false.
  int units = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 1024);
  return units > 0 &&
         WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, static_cast<int>(capacity), nullptr, nullptr) > 0;
}

unsigned VolumeMaxComponentLength(const char *path) {
  // Only a drive-letter path has a root to ask: "D:\games" asks "D:\". An empty or UNC path leaves
  // root[1] other than ':' and falls back to 255.
  char root[4] = {path[0], path[0] ? path[1] : '\0', '\\', '\0'};
  DWORD longest = 255;
  QuietDriveErrors quiet;
  if (root[1] != ':' || !GetVolumeInformationA(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0))
    return 255;
  return longest;
}

void ConvertOemToAnsi(char *name) { OemToCharA(name, name); }
