// Standard output in big blocks: a command that prints a line per event formats straight into one
// buffer, which goes out a block at a time. Printing then costs one system call per block instead
// of stream calls per field, and memory does not grow with the length of the output.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kvtool {

class OutputBuffer {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  explicit OutputBuffer(int fd = 1);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  // Writes what is left.
  ~OutputBuffer();

  // Room for `bytes` more (at most kBlockBytes), the full block written out first when needed. The
  // caller writes from the pointer and hands the end of what it wrote to Advance.
  char* Room(std::size_t bytes) {
    if (kBlockBytes - used_ < bytes) Flush();
    return data_.get() + used_;
  }
  void Advance(const char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }

  void Append(std::string_view text);
  void Append(char c) {
    char* at = Room(1);
    *at = c;
    Advance(at + 1);
  }
  template <typename Integer>
  void AppendNumber(Integer value) {
    constexpr std::size_t kDigits = 24;
    char* at = Room(kDigits);
    Advance(std::to_chars(at, at + kDigits, value).ptr);
  }

  // Writes everything buffered. False once a write has failed; later output is then dropped.
  bool Flush();

 private:
  int fd_;
  std::unique_ptr<char[]> data_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace kvtool
