// The private print and scan stack for a benchmark: started in a new
// temporary folder, its environment given to this process, stopped at the end.
#pragma once

#include <string>

namespace bench {

// Runs a shell command and answers its output; empty when it failed.
std::string run(const std::string& command);

class PrivateStack {
 public:
  // Starts the stack with `queues` printer queues; ok() says whether it did.
  explicit PrivateStack(int queues = 1);
  ~PrivateStack();
  PrivateStack(const PrivateStack&) = delete;
  PrivateStack& operator=(const PrivateStack&) = delete;

  bool ok() const { return ok_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool ok_ = false;
};

}  // namespace bench
