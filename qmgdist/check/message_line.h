// A message SETUP.EXE shows, as check prints it: on one line, each run of
// line breaks (the message's own, or the script's inside an excerpt it
// quotes) one blank. Tests that hold check's words against the messages the
// player saw fold those the same way.
#pragma once

#include <string>

inline std::string OneLine(const std::string &text) {
  std::string line;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\r' && text[i] != '\n')
      line += text[i];
    else if (i == 0 || (text[i - 1] != '\r' && text[i - 1] != '\n'))
      line += ' ';
  }
  return line;
}
