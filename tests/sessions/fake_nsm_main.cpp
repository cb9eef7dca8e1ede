// The tests' session manager as a program, for trying the editor in a session by hand:
//   fake_nsm_server PATH CLIENT_ID PROGRAM [ARGS...]
// starts PROGRAM with NSM_URL set, takes its announce, sends the open of PATH with CLIENT_ID, then
// reads commands from standard input (save, show, hide, term, kill, quit) and prints every message
// the client sends, until the client ends. The end of the input ends only the commands.
#include <cstdio>
#include <iostream>
#include <string>
#include <variant>

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>

#include "tests/sessions/fake_nsm_server.h"

namespace {

void Print(const kvtest::NsmMessage& m) {
  std::cout << "< " << m.path;
  for (const auto& arg : m.args) std::visit([](const auto& v) { std::cout << " " << v; }, arg);
  std::cout << std::endl;
}

bool LineWaiting() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return ::poll(&in, 1, 0) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: fake_nsm_server PATH CLIENT_ID PROGRAM [ARGS...]\n";
    return 64;
  }
  QCoreApplication app(argc, argv);
  kvtest::FakeNsmServer manager;
  QProcess client;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("NSM_URL", QString::fromStdString(manager.Url()));
  client.setProcessEnvironment(env);
  client.setProcessChannelMode(QProcess::ForwardedChannels);
  QStringList args;
  for (int n = 4; n < argc; ++n) args << argv[n];
  client.start(argv[3], args);
  std::cout << "NSM_URL=" << manager.Url() << std::endl;
  const auto announce = manager.Take("/nsm/server/announce", "", 30000);
  if (!announce) {
    std::cerr << "no announce\n";
    return 1;
  }
  Print(*announce);
  manager.AcceptAnnounce();
  manager.Open(argv[1], "session", argv[2]);
  bool reading = true;
  for (;;) {
    manager.Pump(50);
    for (const auto& m : manager.TakeAll()) Print(m);
    if (client.state() == QProcess::NotRunning) {
      std::cout << "client ended, exit code " << client.exitCode() << std::endl;
      return 0;
    }
    if (!reading || !LineWaiting()) continue;
    std::string line;
    if (!std::getline(std::cin, line)) {
      reading = false;
      continue;
    }
    if (line == "quit") return 0;
    if (line == "save") manager.Save();
    if (line == "show") manager.ShowGui();
    if (line == "hide") manager.HideGui();
    if (line == "term") client.terminate();
    if (line == "kill") client.kill();
  }
}
