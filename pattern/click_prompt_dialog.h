// The small prompts that wait for a click into a pattern grid: "CLEARBEAT", "CLEARINSTR" and
// "AUTOFILL". Modeless popups owned by the frame that only show a text; the click that carries the
// operation out destroys them.
#pragma once

#include <vector>

#include <QRect>
#include <QWidget>

namespace kv {

enum class ClickPrompt { ClearBeat, ClearLine, AutoFill };

// Shows the prompt unless it is shown already: arming an operation twice keeps one prompt. It stands
// inside the screen as near to `near` as it can without covering any of `keepFree` (screen
// rectangles: the grid the answer goes to, the control bar's controls).
void ShowClickPrompt(QWidget* frame, ClickPrompt prompt, std::vector<QRect> keepFree, QPoint near);
void DestroyClickPrompt(QWidget* frame, ClickPrompt prompt);
// The prompt while it is shown, else nullptr.
QWidget* FindClickPrompt(const QWidget* frame, ClickPrompt prompt);

}  // namespace kv
