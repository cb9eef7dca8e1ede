// The numbered warning texts that every part of the program shows through ShowMessage.
#pragma once

#include <functional>
#include <string>

namespace kv {

// The text of message `number`; `patternCount` fills message 23.
std::string MessageText(int number, int patternCount);

// How a routine without a window reports a numbered message: the program shows a box, kvtool
// prints the text.
using ShowMessageFn = std::function<void(int number)>;

}  // namespace kv
