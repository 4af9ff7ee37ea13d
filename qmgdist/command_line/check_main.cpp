// qmgdist-check: the check verb of qmgdist, which qmgdist starts with the
// arguments that follow "check" (qmgdist/command_line/check_command.h).
#include "qmgdist/command_line/check_command.h"

int main(int argc, char **argv) { return RunCheck(argc - 1, argv + 1); }
