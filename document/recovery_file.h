// Recovery files: the copy of the document that the autosave keeps while it has unsaved changes, so
// that the next start can offer it back after the program did not close properly. Every running
// editor keeps its own pair in the state folder: STEM.kvp, the document in the project format,
// and STEM.ini, a small record of the project's own file (none for an untitled document), the time
// of the copy and the process that wrote it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/process_identity.h"

namespace kv {

struct RecoveryRecord {
  std::string projectPath;   // the document's own file, empty for an untitled document
  std::int64_t savedAt = 0;  // when the copy was written: seconds since 1970, UTC
  ProcessIdentity writer;
};

struct RecoveryFiles {
  std::string project;  // STEM.kvp
  std::string record;   // STEM.ini
};

// The record as the text of its file, and back; nullopt when the text is not a whole record.
std::string EncodeRecoveryRecord(const RecoveryRecord& record);
std::optional<RecoveryRecord> DecodeRecoveryRecord(const std::string& text);

// A pair in `folder` that no file uses yet, named after the process `owner`.
RecoveryFiles NewRecoveryFiles(const std::string& folder, const ProcessIdentity& owner);

// Both files, each replaced whole as a save replaces a project (the copy first, so a record always
// has its copy). False when either cannot be written.
bool WriteRecoveryFiles(const RecoveryFiles& files, std::span<const std::uint8_t> project,
                        const RecoveryRecord& record);
// The record alone, replaced whole (a pair taken over by another process names its new writer).
bool WriteRecoveryRecord(const RecoveryFiles& files, const RecoveryRecord& record);
// Both files gone (the record first, so no record is ever left without its copy). False when one
// of them is still there.
bool RemoveRecoveryFiles(const RecoveryFiles& files);

// A pair left behind in the state folder by a process that no longer runs.
struct LeftRecovery {
  RecoveryFiles files;
  std::optional<RecoveryRecord> record;  // nullopt: the record does not read
  bool projectReads = false;             // the copy reads as a project file
  bool Damaged() const { return !record || !projectReads; }
};

// The pairs of `folder` whose writer no longer runs, the newest first (damaged ones, which tell no
// time, first of all). A pair of a running editor is not among them, whoever runs it.
std::vector<LeftRecovery> FindLeftRecoveries(const std::string& folder);

// The folder inside `folder` where pairs that do not read are kept.
std::string DamagedRecoveryFolder(const std::string& folder);
// Moves a pair that does not read to DamagedRecoveryFolder beside it, where no start asks about it
// again; nothing is deleted. The new place, or nullopt when it cannot be moved (it stays then).
std::optional<RecoveryFiles> SetRecoveryFilesAside(const RecoveryFiles& files);

}  // namespace kv
