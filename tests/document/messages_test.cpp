/*
 * Checks the message texts by number, including those that depend on the pattern count.
 */
#include <gtest/gtest.h>

#include "document/messages.h"

namespace kv {
namespace {

TEST(Messages, FormatsAndUnknownNumbers) {
  struct Case {
    int number;
    int patternCount;
    const char* text;
  };
  // With 97 patterns in use, 100 - 97 leaves 3 free. Number 200 has no text of its own and falls
  // back to the internal error.
  const Case cases[] = {
      {17, 1, "Maximum allowed pattern are:100"},
      {23, 97, "You have only 3 free Patterns!"},
      {25, 1, "Your file has already filled 100 patterns. No room to work with Librarian!"},
      {200, 1, "Internal error nr.200"},
      {1, 1, "FILE NOT FOUND!"},
      {15, 1, "Channel must be in the <0-16> range."},
      {100, 1, "You have played one or more keys not found in the instrument table. Please verify!"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageText(c.number, c.patternCount), c.text) << c.number;
}

}  // namespace
}  // namespace kv
