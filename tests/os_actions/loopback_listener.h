// A listener of the test's own on a loopback port, playing a device that is
// not a printer: one that answers HTTP but not IPP, or a black hole that
// accepts connections and never says anything. Runs on its own thread until
// the object goes.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace os_actions::testing {

class LoopbackListener {
 public:
  enum class Mode { HttpNotIpp, Silent };
  explicit LoopbackListener(Mode mode);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  std::string host_port() const { return "127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  void serve();
  Mode mode_;
  int listen_fd_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace os_actions::testing
