// Opening a file to write and writing a whole buffer to it.
#pragma once

#include <string>
#include <string_view>

// Opens an existing or a new file to write, with these further open flags. A FIFO that has
// no reader yet is waited for, until a stop is asked for (StopRequested, which fails the
// open with EINTR): a blocking open would outlast a stop that came just before it. -1 with
// errno set on failure.
int OpenToWrite(const std::string& path, int flags);

// Writes every byte, going on after partial writes and interruptions. False with errno
// set when the file takes no more.
bool WriteAll(int fd, std::string_view bytes);
