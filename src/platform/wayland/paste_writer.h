// Writing what we put on the clipboard to a program that pastes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kv {

// Writes all of `bytes` to `fd` (a pipe the compositor handed over) from a
// thread of its own, however slowly the reader reads, and closes it; a
// reader that goes away early only ends the write (no SIGPIPE for the
// process).
void write_paste(int fd, std::shared_ptr<const std::string> bytes);

// The types UTF-8 text is offered as.
const std::vector<const char*>& text_mime_types();

}  // namespace kv
