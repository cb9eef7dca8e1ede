/*
 * Gathers output in one block and writes it to the file descriptor when flushed or destroyed;
 * longer text is split into parts of at most one block.
 */
#include "tools/output_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace kvtool {

OutputBuffer::OutputBuffer(int fd) : fd_(fd), data_(new char[kBlockBytes]) {}

OutputBuffer::~OutputBuffer() {
  Flush();
}

void OutputBuffer::Append(std::string_view text) {
  while (!text.empty()) {
    const std::size_t part = std::min(text.size(), kBlockBytes);
    char* at = Room(part);
    std::memcpy(at, text.data(), part);
    Advance(at + part);
    text.remove_prefix(part);
  }
}

bool OutputBuffer::Flush() {
  const char* at = data_.get();
  std::size_t left = used_;
  // Reset before writing, so that after a failure the block can be refilled and its contents
  // dropped.
  used_ = 0;
  while (!failed_ && left > 0) {
    // A write may take fewer bytes than asked, so the loop continues from where it stopped.
    const ssize_t written = ::write(fd_, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      break;
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  return !failed_;
}

}  // namespace kvtool
