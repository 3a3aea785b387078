// SPDX-License-Identifier: MIT
// The few file operations whose form differs between POSIX systems and Windows, so that the
// programs' file handling reads the same on every host.
#pragma once

#include <string>

namespace cascadium {

// Flags for open() of a file of our own: binary (Windows would turn each LF into CRLF) and
// not inherited by any program started meanwhile.
int PrivateOpenFlags();
// Writes a file's data through to the disk: 0, or the errno of the failure.
int SyncFile(int fd);
// Puts `from` in the place of `to`, replacing a file there (Windows' rename refuses to):
// 0, or an errno.
int MoveIntoPlace(const std::string& from, const std::string& to);
// Standard output and standard error as binary streams, so that what a program writes is the
// same bytes on every host (a no-op where streams are binary anyway).
void UseBinaryStandardStreams();

}  // namespace cascadium
