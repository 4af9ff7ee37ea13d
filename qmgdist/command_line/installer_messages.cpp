// What the installer's core would show, in qmgdist (base/user_interface.h):
// qmgdist runs the core's script reader and extraction, which report what
// they meet by their results here and show nothing; should a message come
// all the same, it goes to stderr, and a question is answered No, so that
// nothing is done on the strength of a reply no one gave.
#include <cstdio>

#include "base/user_interface.h"

void ShowMessage(const char *text) { fprintf(stderr, "qmgdist: SETUP.EXE would show: %s\n", text); }

bool AskYesNoCancel(const char *text) {
  ShowMessage(text);
  return false;
}

void ShowUncaptionedMessage(const char *text) { ShowMessage(text); }

void EndSetupDialog(int) {}

void ShowProductInProgress(const char *) {}
