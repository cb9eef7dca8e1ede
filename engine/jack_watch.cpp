#include "engine/jack_watch.h"

#include <jack/jack.h>

namespace kv {

std::unique_ptr<JackWatch> JackWatch::Open() {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("KvPro watch", JackNoStartServer, &status);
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

void JackWatch::OnShutdown(void* self) { static_cast<JackWatch*>(self)->lost_.store(true, std::memory_order_release); }

JackWatch::~JackWatch() {
  if (!client_) return;
  auto* client = static_cast<jack_client_t*>(client_);
  // After the server died the client is a shell; closing it only frees it.
  if (!Lost()) jack_deactivate(client);
  jack_client_close(client);
}

bool JackServerRunning() {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("KvPro probe", JackNoStartServer, &status);
  if (!client) return false;
  jack_client_close(client);
  return true;
}

}  // namespace kv
