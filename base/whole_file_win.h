// The whole-file reader for a file already open (base/whole_file.h gives
// the rules): a held folder's reading of the uninstall log goes through it.
#pragma once

#include <windows.h>

#include <vector>

// Reads the open `file` from its start into `bytes`, under the rules of
// ReadWholeFile. False, with `bytes` empty, when it is not usable.
bool ReadWholeHandle(HANDLE file, std::vector<unsigned char> &bytes);
