// The tests' own scanner backend (fake_sane_backend.cpp), loaded by libsane
// in the scanner helper: its configuration, its mode and what it was asked.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os_actions/system_service.h"

namespace os_actions::printing::testing {

using namespace std::chrono_literals;

inline std::string& fake_dir() {
  static std::string dir;
  return dir;
}

// Points libsane of every helper started from now on at the fake backend.
inline void set_up_fake_scanner() {
  char tmpl[] = "/tmp/pagora-scanner-faults.XXXXXX";
  if (!mkdtemp(tmpl)) return;
  fake_dir() = tmpl;
  std::ofstream(fake_dir() + "/dll.conf") << "pagora\n";
  std::ofstream(fake_dir() + "/mode");
  setenv("SANE_CONFIG_DIR", fake_dir().c_str(), 1);
  // libsane's dll backend looks for backends along this path first.
  setenv("LD_LIBRARY_PATH", PAGORA_FAKE_SANE_DIR, 1);
  setenv("PAGORA_FAKE_SANE_LOG", (fake_dir() + "/calls").c_str(), 1);
  setenv("PAGORA_FAKE_SANE_MODE_FILE", (fake_dir() + "/mode").c_str(), 1);
  unsetenv("PAGORA_FAKE_SANE");
}

// The backend's mode from its next call on, in every helper.
inline void set_mode(const std::string& mode) { std::ofstream(fake_dir() + "/mode") << mode << "\n"; }

// How often the backend was called for `what` so far.
inline int calls(const std::string& what) {
  std::ifstream in(fake_dir() + "/calls");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line == what;
  return n;
}

inline SystemServiceOptions fast_options() {
  SystemServiceOptions o;
  o.scanner_list_timeout = 1000ms;
  o.scanner_list_reuse = 0ms;  // every listing counts on its own
  o.scan_stall_timeout = 200ms;
  o.scan_cancel_grace = 300ms;
  o.scanner_helper = PAGORA_SCANNER_HELPER;
  return o;
}

}  // namespace os_actions::printing::testing
