// What every real-stack test suite starts from: a JACK server of the program's own for the whole
// suite (a failure, never a skip, when it cannot start), a KVPRO.INI of the test's own, message
// boxes answered with OK, and kit line i on key 35 + i.
#pragma once

#include <cstdio>

#include <gtest/gtest.h>

#include "document/document.h"
#include "engine_ui/engine_ui.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "tests/engine/jack_server.h"

namespace kvtest {

class JackSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new JackServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->Running()) << "no JACK server: " << server->Error();
    std::remove(kv::ProfilePath().c_str());
    kv::StartEngineUi();
    kv::ClearShownMessageBoxes();
    kv::SetUnscriptedMessageBoxAnswer(kv::IDOK);
    for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
  }

  static inline JackServer* server = nullptr;
  kv::Document doc;
};

}  // namespace kvtest
