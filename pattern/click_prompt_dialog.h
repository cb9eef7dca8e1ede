// The small prompts that wait for a click into a pattern grid: "CLEARBEAT", "CLEARINSTR" and
// "AUTOFILL". Modeless popups owned by the frame that only show a text; the click that carries the
// operation out destroys them.
#pragma once

#include <QWidget>

namespace kv {

enum class ClickPrompt { ClearBeat, ClearLine, AutoFill };

// Shows the prompt unless it is shown already: arming an operation twice keeps one prompt.
void ShowClickPrompt(QWidget* frame, ClickPrompt prompt);
void DestroyClickPrompt(QWidget* frame, ClickPrompt prompt);
// The prompt while it is shown, else nullptr.
QWidget* FindClickPrompt(const QWidget* frame, ClickPrompt prompt);

}  // namespace kv
