// One installation or removal at a time on the machine. SETUP.EXE and
// unsetup.exe each hold a lock from their start to their end: a mutex named
// in the global namespace, so that every user's session meets the same one,
// which only administrators and SYSTEM may open (base/access_rules.h). A
// copy that cannot take it tells the player so and ends, before it has
// written anything.
//
// A user who is not an administrator can create the name first, as a mutex
// or anything else. The programs cannot open or take it then, and they take
// that for an installation in progress: such a user can keep them waiting
// (until that user's process ends), never make two of them run at once.
#pragma once

#include <windows.h>

#include "base/scoped_handles.h"

// What a copy that finds the lock taken shows before it ends.
extern const char AnotherRunInProgress[];

class MachineWideLock {
public:
  // Takes the lock if no one holds it, without waiting.
  MachineWideLock();
  // Lets it go at the program's end.
  ~MachineWideLock();
  MachineWideLock(const MachineWideLock &) = delete;
  MachineWideLock &operator=(const MachineWideLock &) = delete;

  // False when another installation or removal holds the lock, or it
  // cannot be had at all.
  bool held() const { return held_; }

private:
  ScopedHandle mutex_;
  bool held_ = false;
};
