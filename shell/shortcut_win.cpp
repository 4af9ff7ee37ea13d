#include "shell/shortcut_win.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "shell/programs_folder.h"

namespace {

// Holds a COM interface pointer and releases it once.
template <typename Interface> class ScopedInterface {
public:
  ScopedInterface() = default;
  ~ScopedInterface() {
    if (pointer_)
      pointer_->Release();
  }
  ScopedInterface(const ScopedInterface &) = delete;
  ScopedInterface &operator=(const ScopedInterface &) = delete;
  Interface *operator->() const { return pointer_; }
  Interface *get() const { return pointer_; }
  void **receive() { return reinterpret_cast<void **>(&pointer_); }

private:
  Interface *pointer_ = nullptr;
};

bool ProgramsFolder(void *, char *folder, size_t capacity) { return GetProgramsFolder(folder, capacity); }

// The link is written into a stream in memory and from there into a new
// file made through the held group folder: the shell link object's own
// Save takes a path, which would be looked up again and could be led
// elsewhere by a link put at the name meanwhile.
bool WriteLinkFile(IShellLinkA *link, const HeldFolder &group, const char *name) {
  ScopedInterface<IPersistStream> persist;
  ScopedInterface<IStream> stream;
  if (FAILED(link->QueryInterface(IID_IPersistStream, persist.receive())) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream **>(stream.receive()))) ||
      FAILED(persist->Save(stream.get(), TRUE)))
    return false;
  HGLOBAL memory = nullptr;
  STATSTG status;
  if (FAILED(GetHGlobalFromStream(stream.get(), &memory)) || FAILED(stream->Stat(&status, STATFLAG_NONAME)))
    return false;
  size_t size = static_cast<size_t>(status.cbSize.QuadPart);
  const void *bytes = GlobalLock(memory);
  FILE *file = bytes ? group.Replace(name) : nullptr;
  bool written = file && fwrite(bytes, 1, size, file) == size;
  if (bytes)
    GlobalUnlock(memory);
  if (file && fclose(file) != 0)
    written = false;
  if (file && !written)
    group.Delete(name);
  return written;
}

ShellLinkOutcome SaveShellLink(void *, const HeldFolder &group, const char *name, const char *linkPath,
                               const char *programPath, const char *workingFolder, const char *description) {
  ScopedInterface<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.receive())))
    return ShellLinkOutcome::NoLinkMaker;
  link->SetPath(programPath);
  link->SetArguments("");
  link->SetWorkingDirectory(workingFolder);
  link->SetDescription(description);
  WriteLinkFile(link.get(), group, name);
  // The notification names the path: it tells the shell to look, and
  // changes nothing on the disk.
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, linkPath, nullptr);
  return ShellLinkOutcome::Saved;
}

const StartMenuHost Windows = {nullptr, ProgramsFolder, SaveShellLink};

} // namespace

const StartMenuHost &WindowsStartMenu() { return Windows; }
