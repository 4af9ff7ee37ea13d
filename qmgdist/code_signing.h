// Signing what qmgdist ships with the maker's own signing command (signtool,
// osslsigncode, a script that calls a signing service): SETUP.EXE and
// UNSETUP.EXE of a distribution, and a bundle. The command runs through the
// shell with every "%1" replaced by the quoted path of the file to sign in
// place, and must end with exit status 0. qmgdist then checks that the file
// is still the program (and payload) it was, followed by a certificate table
// and nothing else: only the PE checksum, the security directory entry, up
// to 7 zero bytes of padding and the certificate table may have changed.
#pragma once

#include <string>

// True when `command` names the file to sign (holds "%1").
bool NamesFileToSign(const std::string &command);

// Signs the file at `path` in place and checks the result. False, with one
// sentence naming the file in `report`, when the command fails or changed
// more than the signature.
bool SignInPlace(const std::string &command, const std::string &path, std::string &report);

// The platform's halves (code_signing_posix.cpp, code_signing_win.cpp):
// `path` quoted for the shell that RunThroughShell uses, and the exit
// status of `command` run by it (-1 when it could not be run).
std::string QuotedForShell(const std::string &path);
int RunThroughShell(const std::string &command);
