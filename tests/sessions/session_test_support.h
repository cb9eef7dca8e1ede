// What the tests of autosave, recovery and sessions share: editors started as child processes
// (the program itself, or the program with a scripted user), the recovery pairs a folder holds,
// and waiting while the Qt loop runs.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QProcess>

#include "document/recovery_file.h"

namespace kvtest {

// Runs the Qt loop of this process until `done` holds or `ms` have passed. False on time-out.
bool WaitUntil(const std::function<bool()>& done, int ms = 15000);

// A folder that an editor started as a child process uses for KVPRO.INI and its recovery files,
// with a KVPRO.INI already there (a first start would show the device configuration and wait).
std::string EditorConfigFolder(const std::string& parent);

// An editor of its own, offscreen: KVPRO_CONFIG_DIR `configFolder`, the build's data folder, no
// session manager unless `env` names one. `program` is the path of kvpro or of the scripted one.
class ChildEditor {
 public:
  ChildEditor(const std::string& program, const QStringList& args, const std::string& configFolder,
              const std::map<std::string, std::string>& env = {});
  ~ChildEditor();
  qint64 Pid() const { return process_.processId(); }
  bool Started() const { return started_; }
  // kill -9, and waits until it is gone.
  void Kill();
  // SIGTERM. Returns whether it ended within `ms`.
  bool Terminate(int ms);
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  int ExitCode() const { return process_.exitCode(); }
  bool ExitedNormally() const { return process_.exitStatus() == QProcess::NormalExit; }
  // What it printed so far.
  std::string Output();

 private:
  QProcess process_;
  bool started_ = false;
  std::string output_;
};

// Every pair in `folder`, running writers or not, with its record when it reads.
std::vector<kv::LeftRecovery> PairsIn(const std::string& folder);
// The pair of process `pid` in `folder`, once its copy holds `bytes` (any copy that reads, when
// `bytes` is empty); waited for up to `ms`.
std::optional<kv::LeftRecovery> WaitForCopy(const std::string& folder, qint64 pid,
                                            const std::vector<std::uint8_t>& bytes = {}, int ms = 15000);

}  // namespace kvtest
