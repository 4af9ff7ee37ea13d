/*
 * Asks FormatMessageA for an error code's system text and trims its trailing line breaks and
 * periods; when no text comes back, "error N" is used instead.
 */
#include "qmgdist/files/system_error_win.h"

#include <windows.h>

std::string SystemErrorText(unsigned long error) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
    length--;
  return length ? std::string(text, length) : "error " + std::to_string(error);
}
