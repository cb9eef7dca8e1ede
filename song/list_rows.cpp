/*
 * Builds one tab-separated list row from a zero-based pattern index and a title.
 */
#include "song/list_rows.h"

#include <cstdio>

namespace kv {

std::string PatternListRow(int patternIndex, std::string_view title) {
  char head[16];
  std::snprintf(head, sizeof head, "\t%2d.\t", patternIndex + 1);
  return std::string(head).append(title);
}

}  // namespace kv
