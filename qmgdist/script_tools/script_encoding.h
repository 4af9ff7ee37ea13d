// The encodings a control script can arrive in. SETUP.EXE reads the script
// as 8-bit text in the player's ANSI code page: a byte-order mark becomes
// part of the header line, and UTF-16 text is unreadable. (What the bytes
// of a name above 0x7F do is qmgdist/script_tools/operand_names.h.)
#pragma once

#include <string>
#include <vector>

// One sentence when the script is UTF-16 text or begins with a byte-order
// mark, saying which and how to save it instead; "" for 8-bit text.
std::string ScriptEncodingProblem(const std::vector<unsigned char> &script);
