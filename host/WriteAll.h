// Writing a whole buffer to a file descriptor.
#pragma once

#include <string_view>

// Writes every byte, going on after partial writes and interruptions. False with errno
// set when the file takes no more.
bool WriteAll(int fd, std::string_view bytes);
