// Held folders on Windows: handles of open folders, and NtCreateFile with
// the held folder as the root directory on one name, opening a symbolic
// link or junction at the name as itself (FILE_OPEN_REPARSE_POINT).
// Folders are held sharing reading and writing but not deletion, so no one
// can rename or remove them while they are held.
//
// Wine follows a Unix symbolic link at a name whatever the flags: the
// handle is on what it points to and shows no reparse point, and deleting
// through it deletes that. What Wine does tell is the handle's final path,
// which names the target. So an object opened by name is taken only when
// its final path is the held folder's own followed by its name; anything
// else counts as a link, and is left alone. Wine works that path out from
// the path right after the open, so a folder is also taken only when its
// held parent lists it, after the open, as the very folder opened and as
// no link (ListedAs). A file created new needs no such check: creation
// never follows a link, dangling or not.
//
// One window no program can close under Wine: Wine deletes a file marked
// for deletion, when its last handle closes, by the path it was opened at,
// after checking that the path still leads to it. A folder on that path
// swapped for a link between that check and the deletion (a rename made
// outside Wine, which no sharing mode stops) would cost the file at the
// link's end with the same name. Windows deletes the object itself, and
// the held folders above it cannot be renamed.
#include "base/held_folder.h"

#include <windows.h>
#include <winternl.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include "base/access_rules.h"
#include "base/final_path_win.h"
#include "base/held_folder_win.h"
#include "base/scoped_handles.h"
#include "base/whole_file_win.h"

namespace {

using NtCreateFileCall = NTSTATUS(NTAPI *)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                           PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

enum : NTSTATUS {
  NameNotFound = static_cast<NTSTATUS>(0xC0000034),
  NameCollision = static_cast<NTSTATUS>(0xC0000035),
  PathNotFound = static_cast<NTSTATUS>(0xC000003A),
  NotADirectory = static_cast<NTSTATUS>(0xC0000103),
  FileIsADirectory = static_cast<NTSTATUS>(0xC00000BA),
  NoSuchCall = static_cast<NTSTATUS>(0xC0000002), // STATUS_NOT_IMPLEMENTED
};

enum : ULONG {
  HeldShare = FILE_SHARE_READ | FILE_SHARE_WRITE,
  AnyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
  FolderAccessRights = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
  AsItself = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT,
};

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool IsGone(NTSTATUS status) { return status == NameNotFound || status == PathNotFound; }

// Looked up rather than imported: the programs import only the system's
// known DLLs, and ntdll is always loaded.
NtCreateFileCall NtCreate() {
  static const NtCreateFileCall call = reinterpret_cast<NtCreateFileCall>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
  return call;
}

// Opens or creates `name` relative to the folder `root`. Names are looked
// up without regard to case, as Windows' own calls look them up.
NTSTATUS OpenRelative(HANDLE root, const std::wstring &name, ACCESS_MASK access, ULONG share, ULONG disposition,
                      ULONG options, PSECURITY_DESCRIPTOR descriptor, HANDLE &opened, bool inheritable = false) {
  opened = INVALID_HANDLE_VALUE;
  if (!NtCreate())
    return NoSuchCall;
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t *>(name.c_str());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE | (inheritable ? OBJ_INHERIT : 0), root,
                             descriptor);
  IO_STATUS_BLOCK io = {};
  HANDLE handle = nullptr;
  NTSTATUS status = NtCreate()(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                               disposition, options, nullptr, 0);
  if (status >= 0)
    opened = handle;
  return status;
}

// The name as the held folder's calls take it: one plain name, in UTF-16.
bool WideName(const char *name, bool utf8, std::wstring &wide, std::string *plainName = nullptr) {
  std::string plain;
  if (!PlainNameOf(name, plain))
    return false;
  wide = WidePathOf(plain.c_str(), utf8);
  if (plainName)
    *plainName = plain;
  return !wide.empty();
}

// True when `handle`, opened on `name` in the folder whose final path is
// `folderFinal`, is open on what lies there (see the head of this file),
// with that final path in `final`.
bool LiesAt(const std::wstring &folderFinal, HANDLE handle, const std::wstring &name, std::wstring &final) {
  final = FinalPathOf(handle);
  return !folderFinal.empty() && !final.empty() && SameText(final, folderFinal + L"\\" + name);
}

bool LiesAt(const std::wstring &folderFinal, HANDLE handle, const std::wstring &name) {
  std::wstring final;
  return LiesAt(folderFinal, handle, name, final);
}

using NtQueryDirectoryFileCall = NTSTATUS(NTAPI *)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG,
                                                   BOOLEAN, PUNICODE_STRING, BOOLEAN);
enum : ULONG { FileIdBothDirectoryInformationClass = 37 };

// True when the held folder `folder` lists `name` as the very folder that
// `opened` is open on, and as no link. Wine works out the final path of
// what it opens from the path after the open: a link swapped in for the
// open and out again for that moment passes the final-path check. The
// folder's own listing, taken after the open, tells: a link to a folder is
// listed as a reparse point, and anything else at the name is another
// object. A volume that numbers no files (FAT) lists 0, and the reparse
// point alone is looked at.
bool ListedAs(HANDLE folder, const std::wstring &name, HANDLE opened) {
  static const NtQueryDirectoryFileCall query = reinterpret_cast<NtQueryDirectoryFileCall>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryDirectoryFile")));
  HandleFacts facts;
  HANDLE listing;
  // A handle of its own: the name asked for in the first listing of a handle
  // is the only one it ever lists.
  if (!query || !FactsOf(opened, facts) ||
      OpenRelative(folder, std::wstring(), FILE_LIST_DIRECTORY, AnyShare, FILE_OPEN,
                   FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr,
                   listing) < 0)
    return false;
  ScopedHandle list(listing);
  alignas(LARGE_INTEGER) char buffer[sizeof(FILE_ID_BOTH_DIR_INFO) + 512 * sizeof(wchar_t)];
  UNICODE_STRING mask;
  mask.Buffer = const_cast<wchar_t *>(name.c_str());
  mask.Length = mask.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK io = {};
  if (query(list.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer, FileIdBothDirectoryInformationClass,
            TRUE, &mask, TRUE) < 0)
    return false;
  const FILE_ID_BOTH_DIR_INFO &entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer);
  std::wstring listed(entry.FileName, entry.FileNameLength / sizeof(wchar_t));
  ULONGLONG id = static_cast<ULONGLONG>(entry.FileId.QuadPart);
  return SameText(listed, name) && !(entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (id == 0 || id == facts.index);
}

bool IsReparsePoint(HANDLE handle) {
  HandleFacts facts;
  return !FactsOf(handle, facts) || (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A security descriptor made from SDDL once, for as long as the program
// runs; null when the text does not convert (the object is then made
// without one: the permissions harden, they are not needed to install).
PSECURITY_DESCRIPTOR DescriptorOf(const char *sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
    return nullptr;
  return descriptor;
}

PSECURITY_DESCRIPTOR OwnedFolderDescriptor() {
  static const PSECURITY_DESCRIPTOR descriptor = DescriptorOf(OwnedFolderAccess);
  return descriptor;
}

PSECURITY_DESCRIPTOR ProgramFileDescriptor() {
  static const PSECURITY_DESCRIPTOR descriptor = DescriptorOf(ProgramFileAccess);
  return descriptor;
}

FILE *StreamOf(HANDLE handle) {
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE *file = _fdopen(descriptor, "wb");
  if (!file)
    _close(descriptor);
  return file;
}

} // namespace

bool HoldPathAsItStands(const char *path, HeldFolder &folder) {
  folder.Release();
  std::wstring wide = WidePathOf(path, false);
  if (wide.empty())
    return false;
  QuietDriveErrors quiet;
  HANDLE handle = CreateFileW(wide.c_str(), FolderAccessRights, HeldShare, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  HandleFacts facts;
  if (!FactsOf(handle, facts) || !(facts.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return false;
  }
  folder.handle_ = reinterpret_cast<intptr_t>(handle);
  folder.path_ = path;
  folder.finalPath_ = FinalPathOf(handle);
  return true;
}

intptr_t NativeHandleOf(const HeldFolder &folder) { return folder.handle_; }

const std::wstring &HeldFinalPath(const HeldFolder &folder) { return folder.finalPath_; }

void HeldFolder::Release() {
  if (held())
    CloseHandle(Handle(handle_));
  handle_ = Unheld;
}

bool HeldFolder::Reopen(HeldFolder &same) const {
  same.Release();
  HANDLE opened;
  // An empty name relative to the folder names the folder itself.
  if (!held() || OpenRelative(Handle(handle_), std::wstring(), FolderAccessRights, HeldShare, FILE_OPEN,
                              AsItself | FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, opened) < 0)
    return false;
  same.handle_ = reinterpret_cast<intptr_t>(opened);
  same.path_ = path_;
  same.finalPath_ = finalPath_;
  same.installation_ = installation_;
  return true;
}

EntryKind HeldFolder::Probe(const char *name, bool utf8) const {
  std::wstring wide;
  HANDLE opened;
  if (!held() || !WideName(name, utf8, wide))
    return EntryKind::Missing;
  NTSTATUS status = OpenRelative(Handle(handle_), wide, FILE_READ_ATTRIBUTES, AnyShare, FILE_OPEN,
                                 AsItself | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, opened);
  if (IsGone(status))
    return EntryKind::Missing;
  if (status < 0)
    return EntryKind::File; // something is there that will not open
  ScopedHandle object(opened);
  HandleFacts facts;
  if (!FactsOf(object.get(), facts) || (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !LiesAt(finalPath_, object.get(), wide))
    return EntryKind::Link;
  return (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

EntryKind HeldFolder::OpenSubfolder(const char *name, HeldFolder &folder, bool utf8) const {
  return OpenSubfolderWith(name, folder, utf8, 0, false);
}

EntryKind HeldFolder::OpenSubfolderWith(const char *name, HeldFolder &folder, bool utf8, uint32_t moreAccess,
                                        bool inheritable) const {
  folder.Release();
  std::wstring wide, final;
  std::string plain;
  HANDLE opened;
  if (!held() || !WideName(name, utf8, wide, &plain))
    return EntryKind::Missing;
  NTSTATUS status = OpenRelative(Handle(handle_), wide, FolderAccessRights | moreAccess, HeldShare, FILE_OPEN,
                                 AsItself | FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, opened,
                                 inheritable);
  if (IsGone(status))
    return EntryKind::Missing;
  if (status == NotADirectory)
    return EntryKind::File;
  if (status < 0)
    return EntryKind::Link; // in use by someone who may delete it, or refused: not held
  ScopedHandle subfolder(opened);
  if (IsReparsePoint(subfolder.get()) || !LiesAt(finalPath_, subfolder.get(), wide, final) ||
      !ListedAs(Handle(handle_), wide, subfolder.get()))
    return EntryKind::Link;
  folder.handle_ = reinterpret_cast<intptr_t>(opened);
  folder.path_ = PathIn(path_, plain);
  folder.finalPath_ = final.empty() ? finalPath_ + L"\\" + wide : final;
  folder.installation_ = installation_;
  subfolder.release();
  return EntryKind::Folder;
}

bool HeldFolder::MakeSubfolder(const char *name, FolderAccess access, HeldFolder &folder) const {
  folder.Release();
  std::wstring wide, final;
  std::string plain;
  HANDLE made;
  if (!held() || !WideName(name, false, wide, &plain))
    return false;
  PSECURITY_DESCRIPTOR descriptor = access == FolderAccess::Owned ? OwnedFolderDescriptor() : nullptr;
  if (OpenRelative(Handle(handle_), wide, FolderAccessRights | FILE_WRITE_ATTRIBUTES, HeldShare, FILE_CREATE,
                   AsItself | FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, descriptor, made) < 0)
    return false;
  ScopedHandle subfolder(made);
  // Under Wine the new folder is made and then opened by its name: a link
  // swapped in between would be opened in its place.
  if (!LiesAt(finalPath_, subfolder.get(), wide, final) || !ListedAs(Handle(handle_), wide, subfolder.get()))
    return false;
  folder.handle_ = reinterpret_cast<intptr_t>(made);
  folder.path_ = PathIn(path_, plain);
  folder.finalPath_ = final.empty() ? finalPath_ + L"\\" + wide : final;
  folder.installation_ = installation_;
  subfolder.release();
  return true;
}

bool HeldFolder::RemoveEmptySubfolder(const char *name) const {
  std::wstring wide;
  HANDLE opened;
  if (!held() || !WideName(name, false, wide) ||
      OpenRelative(Handle(handle_), wide, DELETE | FILE_READ_ATTRIBUTES, AnyShare, FILE_OPEN,
                   AsItself | FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, opened) < 0)
    return false;
  ScopedHandle subfolder(opened);
  return !IsReparsePoint(subfolder.get()) && LiesAt(finalPath_, subfolder.get(), wide) &&
         ListedAs(Handle(handle_), wide, subfolder.get()) &&
         DeleteThroughHandle(subfolder.get()); // fails while the folder holds anything
}

namespace {

NTSTATUS CreateNewFile(HANDLE folder, const std::wstring &name, PSECURITY_DESCRIPTOR descriptor, FILE *&file) {
  file = nullptr;
  HANDLE created;
  NTSTATUS status = OpenRelative(folder, name, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, FILE_CREATE,
                                 AsItself | FILE_NON_DIRECTORY_FILE, descriptor, created);
  if (status >= 0)
    file = StreamOf(created);
  return status;
}

} // namespace

FILE *HeldFolder::CreateNew(const char *name, bool utf8) const {
  std::wstring wide;
  FILE *file = nullptr;
  if (held() && WideName(name, utf8, wide))
    CreateNewFile(Handle(handle_), wide, installation_ && IsProgramFile(name) ? ProgramFileDescriptor() : nullptr,
                  file);
  return file;
}

// Created first: in a fresh folder there is nothing to make way for, and a
// lookup that finds nothing costs as much as the creation.
FILE *HeldFolder::Replace(const char *name, bool utf8) const {
  std::wstring wide;
  FILE *file = nullptr;
  if (!held() || !WideName(name, utf8, wide))
    return nullptr;
  PSECURITY_DESCRIPTOR descriptor = installation_ && IsProgramFile(name) ? ProgramFileDescriptor() : nullptr;
  if (CreateNewFile(Handle(handle_), wide, descriptor, file) != NameCollision ||
      Delete(name, utf8) == DeleteOutcome::Failed)
    return file;
  CreateNewFile(Handle(handle_), wide, descriptor, file);
  return file;
}

// Packages may install read-only files; the installation made them, so it
// takes them away again, clearing the attribute when the first try fails.
DeleteOutcome HeldFolder::Delete(const char *name, bool utf8) const {
  std::wstring wide;
  HANDLE opened;
  if (!held() || !WideName(name, utf8, wide))
    return DeleteOutcome::Failed;
  QuietDriveErrors quiet;
  NTSTATUS status =
      OpenRelative(Handle(handle_), wide, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, AnyShare, FILE_OPEN,
                   AsItself | FILE_NON_DIRECTORY_FILE, nullptr, opened);
  if (IsGone(status))
    return DeleteOutcome::AlreadyGone;
  if (status < 0)
    return DeleteOutcome::Failed; // a folder, or a link to one, among others
  ScopedHandle file(opened);
  if (!LiesAt(finalPath_, file.get(), wide))
    return DeleteOutcome::Failed;
  if (DeleteThroughHandle(file.get()))
    return DeleteOutcome::Deleted;
  HandleFacts facts;
  if (!FactsOf(file.get(), facts) || !(facts.attributes & FILE_ATTRIBUTE_READONLY) ||
      !ClearReadOnlyThroughHandle(file.get()))
    return DeleteOutcome::Failed;
  return DeleteThroughHandle(file.get()) ? DeleteOutcome::Deleted : DeleteOutcome::Failed;
}

bool HeldFolder::ReadWhole(const char *name, std::vector<unsigned char> &bytes) const {
  bytes.clear();
  std::wstring wide;
  HANDLE opened;
  if (!held() || !WideName(name, false, wide) ||
      OpenRelative(Handle(handle_), wide, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                   AsItself | FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, nullptr, opened) < 0)
    return false;
  ScopedHandle file(opened);
  return !IsReparsePoint(file.get()) && LiesAt(finalPath_, file.get(), wide) &&
         ReadWholeHandle(file.get(), bytes);
}

void HeldFolder::SetAttributes(uint8_t attributes) const {
  if (held())
    SetAttributesThroughHandle(Handle(handle_), attributes & 0x7F);
}

bool HeldFolder::MakeOwn() const {
  if (!held())
    return false;
  // The held handle carries no right to read or change permissions; the
  // folder is opened again through it, by no path (as Reopen does).
  HANDLE reopened;
  if (OpenRelative(Handle(handle_), std::wstring(), READ_CONTROL | WRITE_DAC | WRITE_OWNER, HeldShare, FILE_OPEN,
                   AsItself | FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, reopened) < 0)
    return false;
  ScopedHandle folder(reopened);
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR current = nullptr;
  if (GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &current) != ERROR_SUCCESS)
    return false;
  bool own = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
  LocalFree(current);
  if (own)
    return true;
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  PSECURITY_DESCRIPTOR wanted = OwnedFolderDescriptor();
  BOOL present = FALSE, defaulted = FALSE;
  PACL access = nullptr;
  return wanted && CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
         GetSecurityDescriptorDacl(wanted, &present, &access, &defaulted) && present &&
         SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                         administrators, nullptr, access, nullptr) == ERROR_SUCCESS;
}

void SetFileTimeAndAttributes(FILE *file, uint16_t dosDate, uint16_t dosTime, bool setAttributes,
                              uint8_t attributes) {
  fflush(file);
  FILETIME local, utc;
  bool converted = DosDateTimeToFileTime(dosDate, dosTime, &local);
  if (converted && !LocalFileTimeToFileTime(&local, &utc))
    utc = local;
  DWORD kept = setAttributes ? (attributes & 0x27 ? attributes & 0x27 : FILE_ATTRIBUTE_NORMAL) : 0;
  if (converted || kept) // read-only, hidden, system, archive
    SetTimesAndAttributesThroughHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))),
                                       converted ? &utc : nullptr, kept);
}

EntryKind OpenSubfolderToDelete(const HeldFolder &parent, const char *name, HeldFolder &folder) {
  return parent.OpenSubfolderWith(name, folder, false, DELETE | FILE_WRITE_ATTRIBUTES, true);
}

HANDLE OpenFileToDelete(const HeldFolder &folder, const char *name, bool inheritable) {
  std::wstring wide;
  HANDLE opened;
  if (!folder.held() || !WideName(name, false, wide) ||
      OpenRelative(Handle(NativeHandleOf(folder)), wide,
                   DELETE | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, AnyShare, FILE_OPEN,
                   AsItself | FILE_NON_DIRECTORY_FILE, nullptr, opened, inheritable) < 0)
    return nullptr;
  if (IsReparsePoint(opened) || !LiesAt(HeldFinalPath(folder), opened, wide)) {
    CloseHandle(opened);
    return nullptr;
  }
  return opened;
}

bool RenameInHeldFolder(HANDLE file, const HeldFolder &folder, const std::wstring &name) {
  return folder.held() && RenameThroughHandle(file, Handle(NativeHandleOf(folder)), name);
}
