// The system's words for a Win32 error code, as one phrase for qmgdist's
// reports: the one place qmgdist.exe asks Windows for them. (POSIX reports
// take strerror's.)
#pragma once

#include <string>

// The message Windows has for `error` without its final line break and
// period, or "error N" when it has none.
std::string SystemErrorText(unsigned long error);
