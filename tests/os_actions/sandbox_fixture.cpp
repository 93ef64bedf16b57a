// Starts the private stack through the same script the demo uses.
#include "sandbox_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace os_actions::testing {
namespace {

// The one sandbox of this process; start hands it back on later calls and the environment's
// TearDown stops it.
std::unique_ptr<Sandbox> instance;

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  // Each single quote becomes '\'' so the whole string stays one shell word; for example it's
  // becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int read_pid(const std::string& file) {
  std::ifstream in(file);
  // Stays 0 when the file is missing or holds no number.
  int pid = 0;
  in >> pid;
  return pid;
}

}  // namespace

Sandbox& Sandbox::start() {
  if (instance) return *instance;
  char tmpl[] = "/tmp/pagora-print-test.XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary folder");
  auto box = std::make_unique<Sandbox>();
  box->dir = tmpl;
  // The script gets the fresh temporary folder as its argument and reports the stack's settings on
  // its standard output.
  const std::string cmd = std::string(PAGORA_SANDBOX_SCRIPT) + " start " + shell_quoted(box->dir);
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) throw std::runtime_error("cannot run the sandbox script");
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  // A nonzero exit status throws with everything the script printed, so the cause shows in the
  // test log.
  if (pclose(out) != 0) throw std::runtime_error("the sandbox did not start:\n" + text);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    // Only bare KEY=VALUE lines count; lines starting with export and lines without '=' are
    // skipped.
    if (line.starts_with("export") || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // The settings go into this process's environment, overwriting any existing value.
    setenv(key.c_str(), value.c_str(), 1);
    if (key == "PAGORA_SANDBOX_PRINTER_URI") box->printer_uri = value;
    if (key == "CUPS_SERVER") box->socket = value;
  }
  // The instance is stored only after the script succeeded, so a failed start leaves none and the
  // next call tries again.
  instance = std::move(box);
  return *instance;
}

Sandbox& Sandbox::get() { return start(); }

void Sandbox::stop() {
  std::system((std::string(PAGORA_SANDBOX_SCRIPT) + " stop " + shell_quoted(dir)).c_str());
  std::system(("rm -rf " + shell_quoted(dir)).c_str());
}

int Sandbox::printer_pid() const { return read_pid(dir + "/printer.pid"); }
int Sandbox::cupsd_pid() const { return read_pid(dir + "/cupsd.pid"); }

int Sandbox::shell(const std::string& command) const { return std::system(command.c_str()); }

std::string Sandbox::read_file(const std::string& relative) const {
  std::ifstream in(dir + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Sandbox::write_pdf(const std::string& name, int pages) const {
  // Objects are numbered from 1: the catalog, the page tree (filled in once its kids are known),
  // then one object per page; two pages give kids "3 0 R 4 0 R ".
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[32];
    // Each cross-reference entry must be exactly 20 bytes: a ten-digit offset, a five-digit
    // generation, n, and the line end.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << pdf;
  return path;
}

namespace {

class Environment : public ::testing::Environment {
 public:
  void SetUp() override { Sandbox::start(); }
  void TearDown() override {
    if (instance) instance->stop();
  }
};

// Registering during static initialisation makes gtest run SetUp before the first test and
// TearDown after the last.
[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
}  // namespace os_actions::testing
