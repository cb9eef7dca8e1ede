// The row of a list of patterns, as the pattern list and the librarian show it.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// "\t%2d.\t%s": the pattern number (index + 1) and its title.
std::string PatternListRow(int patternIndex, std::string_view title);

}  // namespace kv
