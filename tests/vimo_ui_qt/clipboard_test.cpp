// What the program copies is what another X client pastes: run under Xvfb,
// read back with xclip, the way a second program would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <QApplication>
#include <QProcess>

#include "qt_wait.h"
#include "vimo_ui/qt/clipboard.h"

namespace vimo_ui::qt {
namespace {

// What `xclip -o -selection NAME` prints; nullopt when it failed.
std::optional<std::string> paste(const char* selection) {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"),
              {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
  // Our own loop must run meanwhile: it is what answers xclip's request.
  if (!run_until([&] { return xclip.state() == QProcess::NotRunning; }, 10000)) {
    xclip.kill();
    xclip.waitForFinished();
    return std::nullopt;
  }
  if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return std::nullopt;
  return xclip.readAllStandardOutput().toStdString();
}

TEST(Clipboard, AnotherClientPastesExactlyTheCopiedText) {
  auto clipboard = make_clipboard();
  const std::string text =
      "Gr\xc3\xbc\xc3\x9f"
      "e \xe2\x80\x94 \xe6\x9d\xb1\xe4\xba\xac, na\xc3\xafve caf\xc3\xa9\n"
      "second line\n\n\tindented after a blank line\n";
  clipboard->copy(text);
  EXPECT_EQ(paste("clipboard"), text);
  // The clipboard, not the selection a middle click pastes.
  EXPECT_NE(paste("primary"), text);

  // Copied from a worker thread: carried out on the user-interface thread.
  const std::string later = "from a worker \xe2\x9c\x93\n";
  std::thread([&] { clipboard->copy(later); }).join();
  EXPECT_TRUE(run_until([&] { return paste("clipboard") == later; }));
}

}  // namespace
}  // namespace vimo_ui::qt

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs an X display: run under xvfb-run\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
