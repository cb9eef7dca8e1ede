/*
 * Starts an editor in a process of its own and watches it from outside, through its exit state,
 * its output and the recovery files it writes. A test makes a folder with EditorConfigFolder,
 * passes it to a ChildEditor and then calls WaitForCopy with the same folder and that editor's
 * Pid(). WaitForCopy has WaitUntil call PairsIn over and over until the wanted pair turns up or
 * the time runs out.
 */
#include "tests/sessions/session_test_support.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <QCoreApplication>

#include "platform/file_io.h"
#include "platform/profile.h"

namespace kvtest {

namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the clock, so it gets one check even when `ms` is 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string EditorConfigFolder(const std::string& parent) {
  const std::string folder = parent + "/config";
  fs::create_directories(folder);
  kv::WriteProfileString("Kelvorama Professional", "Config", "Z1", folder + "/KVPRO.INI");
  return folder;
}

ChildEditor::ChildEditor(const std::string& program, const QStringList& args, const std::string& configFolder,
                         const std::map<std::string, std::string>& env) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("KVPRO_CONFIG_DIR", QString::fromStdString(configFolder));
  environment.remove("NSM_URL");
  // The caller's entries go in last, so they can replace any setting above, or put NSM_URL back
  // after its removal.
  for (const auto& [name, value] : env) environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(QString::fromStdString(program), args);
  started_ = process_.waitForStarted(10000);
}

ChildEditor::~ChildEditor() {
  if (Running()) Kill();
}

void ChildEditor::Kill() {
  process_.kill();
  process_.waitForFinished(10000);
}

bool ChildEditor::Terminate(int ms) {
  process_.terminate();
  return process_.waitForFinished(ms);
}

std::string ChildEditor::Output() {
  // readAll() hands over only what came since the last read, so the text is gathered in output_.
  output_ += process_.readAll().toStdString();
  return output_;
}

std::vector<kv::LeftRecovery> PairsIn(const std::string& folder) {
  std::vector<kv::LeftRecovery> pairs;
  std::error_code ec;
  // With an error code passed in, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("recovery-") || entry.path().extension() != ".ini") continue;
    kv::LeftRecovery pair;
    pair.files.record = entry.path().string();
    // recovery-7.ini goes with recovery-7.kvp in the same folder.
    pair.files.project = (entry.path().parent_path() / (entry.path().stem().string() + ".kvp")).string();
    if (const auto text = kv::ReadFileBytes(pair.files.record, 65536))
      pair.record = kv::DecodeRecoveryRecord(std::string(text->begin(), text->end()));
    pair.projectReads = fs::is_regular_file(pair.files.project, ec);
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

std::optional<kv::LeftRecovery> WaitForCopy(const std::string& folder, qint64 pid,
                                            const std::vector<std::uint8_t>& bytes, int ms) {
  std::optional<kv::LeftRecovery> found;
  WaitUntil(
      [&] {
        for (auto& pair : PairsIn(folder)) {
          if (!pair.record || pair.record->writer.pid != pid) continue;
          const auto copy = kv::ReadFileBytes(pair.files.project, 1 << 20);
          // A copy of under 2 bytes counts as not there yet; contents other than `bytes` lead to
          // another try in the next round.
          if (!copy || copy->size() < 2 || (!bytes.empty() && *copy != bytes)) continue;
          found = std::move(pair);
          return true;
        }
        return false;
      },
      ms);
  return found;
}

}  // namespace kvtest
