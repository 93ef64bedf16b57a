// Starting and stopping the private stack with the project's sandbox script.
#include "private_stack.h"

#include <stdlib.h>

#include <cstdio>

namespace bench {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // A non-zero exit status throws away whatever the command printed, so a failed command reads
    // the same as one that printed nothing.
    if (pclose(p) != 0) out.clear();
  }
  return out;
}

PrivateStack::PrivateStack(int queues) {
  char tmpl[] = "/tmp/pagora-bench.XXXXXX";
  // If the folder cannot be made, dir_ stays empty and ok_ stays false, so the destructor then
  // skips the stop and the removal.
  if (!mkdtemp(tmpl)) return;
  dir_ = tmpl;
  const std::string env =
      run(std::string(PAGORA_SANDBOX_SCRIPT) + " start " + dir_ + " --queues " + std::to_string(queues));
  // The script prints NAME=value lines and a closing export line.
  for (std::size_t pos = 0; pos < env.size();) {
    const auto end = env.find('\n', pos);
    const std::string line = env.substr(pos, end - pos);
    // A last line with no newline makes find return npos, which moves pos to the end and ends the
    // loop.
    pos = end == std::string::npos ? env.size() : end + 1;
    const auto eq = line.find('=');
    if (eq != std::string::npos && !line.starts_with("export"))
      setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
  }
  // The script has to exit with 0 and print something, because run empties the output of a failed
  // command.
  ok_ = !env.empty();
}

PrivateStack::~PrivateStack() {
  if (dir_.empty()) return;
  run(std::string(PAGORA_SANDBOX_SCRIPT) + " stop " + dir_);
  run("rm -rf " + dir_);
}

}  // namespace bench
