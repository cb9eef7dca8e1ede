#include "engine/jack_watch.h"

#include <chrono>
#include <thread>

#include <jack/jack.h>

#include "engine/jack_client_name.h"

namespace kv {

std::unique_ptr<JackWatch> JackWatch::Open() {
  jack_status_t status{};
  jack_client_t* client = jack_client_open(JackClientName("watch").c_str(), JackNoStartServer, &status);
  if (!client) return nullptr;
  std::unique_ptr<JackWatch> watch(new JackWatch);
  watch->client_ = client;
  jack_on_shutdown(client, &JackWatch::OnShutdown, watch.get());
  if (jack_activate(client) != 0) {
    jack_client_close(client);
    return nullptr;
  }
  return watch;
}

bool JackWatch::WaitForConnection(const std::string& portName, const std::string& peerPrefix, int timeoutMs) {
  auto* client = static_cast<jack_client_t*>(client_);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Lost() && std::chrono::steady_clock::now() < end) {
    bool connected = false;
    if (jack_port_t* port = jack_port_by_name(client, portName.c_str())) {
      if (const char** peers = jack_port_get_all_connections(client, port)) {
        for (const char** p = peers; *p && !connected; ++p) connected = std::string(*p).rfind(peerPrefix, 0) == 0;
        jack_free(peers);
      }
    }
    if (connected) {
      // The graph with the new connection is used from the next cycle on.
      const jack_nframes_t frames = jack_get_buffer_size(client);
      const jack_nframes_t rate = jack_get_sample_rate(client);
      if (rate > 0) std::this_thread::sleep_for(std::chrono::microseconds(2'000'000ULL * frames / rate));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void JackWatch::OnShutdown(void* self) {
  static_cast<JackWatch*>(self)->lost_.store(true, std::memory_order_release);
}

JackWatch::~JackWatch() {
  if (!client_) return;
  // After the server died the client is a shell that libjack cannot close safely (it crashes when
  // the server is gone): it is left to the process exit.
  if (Lost()) return;
  auto* client = static_cast<jack_client_t*>(client_);
  jack_deactivate(client);
  jack_client_close(client);
}

bool JackServerRunning() {
  jack_status_t status{};
  jack_client_t* client = jack_client_open(JackClientName("probe").c_str(), JackNoStartServer, &status);
  if (!client) return false;
  jack_client_close(client);
  return true;
}

}  // namespace kv
