// The question at start about the work a process that did not close properly left in its recovery
// files: "Recover", "Discard" or "Later" for each, and a message for a pair that does not read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/recovery_file.h"

namespace kv {

class Autosave;
class FrameWindow;

// Starts `autosave`; the first copy that cannot be written is told in a message (once a run: the
// autosave keeps trying).
void WatchAutosave(Autosave& autosave, FrameWindow& frame);

// Asks about every pair in the state folder whose writer no longer runs, the newest first, until
// one is recovered (the others then wait for the next start). With `onlyProject`, only pairs of
// that project are asked about (a session's own). Recover opens the copy as the document, keeps
// the project's own file as the one Save writes, sets Modified and marks the caption; `autosave`
// takes the pair over. Discard deletes the pair; Later keeps it. A pair that does not read is named
// in a message and set aside, never deleted. True when a document was recovered.
bool OfferRecovery(FrameWindow& frame, Autosave& autosave, const std::string& folder,
                   const std::optional<std::string>& onlyProject = std::nullopt);

// "Kelvorama Professional did not close properly. Recover the changes to NAME from TIME?": NAME is
// the project's file name ("<untitled>" without one), TIME the copy's local date and time as
// "2024-05-31 14:05".
std::string RecoveryQuestionText(const RecoveryRecord& record);

}  // namespace kv
