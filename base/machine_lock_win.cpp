#include "base/machine_lock_win.h"

#include "base/access_rules.h"
#include "base/scoped_handles.h"

const char AnotherRunInProgress[] =
    "Another installation or removal of Quillmarsh Games is in progress. Please wait until it has finished.";

namespace {

// The same name in every version of both programs: they exclude each other.
const wchar_t LockName[] = L"Global\\QuillmarshGames-InstallOrRemoval";

// An existing mutex is opened (when its permissions let this process) and
// not taken by this call; a name held by another kind of object, or by a
// mutex that bars this process, fails here.
HANDLE OpenLockMutex() {
  AccessDescriptor access(MachineLockAccess);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, access.get(), FALSE};
  return CreateMutexW(access.get() ? &attributes : nullptr, FALSE, LockName);
}

} // namespace

MachineWideLock::MachineWideLock() : mutex_(OpenLockMutex()) {
  if (!mutex_.valid())
    return;
  // Abandoned: a program that held it ended without letting go (it was
  // killed). Its run stopped where it stopped; the next one goes on.
  DWORD waited = WaitForSingleObject(mutex_.get(), 0);
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

MachineWideLock::~MachineWideLock() {
  if (held_)
    ReleaseMutex(mutex_.get());
}
