// "MIDINONSO": asked during a MIDI import for a key that no line of the kit plays.
#pragma once

#include <cstdint>

#include <QWidget>

#include "document/document.h"

namespace kv {

inline constexpr int kUnknownKeyNumberText = 1957;
inline constexpr int kUnknownKeyLineList = 1960;

// Runs the question modally for `key`: OK answers the line chosen in the list (0 to 24); OK with no
// line chosen is refused and the question stays; Cancel answers kDroppedKey (the key's notes are
// left out of the import).
std::uint8_t RunUnknownKeyDialog(QWidget* owner, const Document& doc, int key);

}  // namespace kv
