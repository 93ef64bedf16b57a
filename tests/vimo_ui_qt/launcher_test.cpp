// The launcher's command line, run as the gallery program.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace {

using nlohmann::json;

// exit_code stays -1 when the program timed out or did not exit normally.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the gallery program with the given arguments and waits up to 30 s. On timeout it kills the
// process and returns an empty Outcome with -1.
Outcome run(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(GALLERY_PROGRAM), args);
  Outcome r;
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  // A crash is reported as -1, just like a timeout, so a test expecting 0, 1 or 2 cannot pass on
  // it.
  r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

// Depth-first search through the "children" arrays of the describe output for any node whose
// "text" equals the given string.
bool has_text(const json& node, const std::string& text) {
  if (node.contains("text") && node["text"] == text) return true;
  for (const auto& c : node["children"])
    if (has_text(c, text)) return true;
  return false;
}

TEST(Launcher, ScreenshotHasTheLaunchSize) {
  QTemporaryDir dir;
  struct Case {
    QStringList extra;
    QSize size;
  };
  // With no fixture the window is 1280 x 800 and "narrow" gives 520 x 820. Fixture names are
  // case-sensitive, so "Narrow" is unknown and falls back to the default size.
  for (const Case& c :
       {Case{{}, {1280, 800}}, Case{{"--fixture", "narrow"}, {520, 820}}, Case{{"--fixture", "Narrow"}, {1280, 800}}}) {
    const QString file = dir.filePath("shot.png");
    // The same file path serves every case, so it is deleted first; otherwise a stale image left
    // by an earlier case could satisfy the size check.
    QFile::remove(file);
    const Outcome r = run(QStringList{"--screenshot", file} + c.extra);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const QImage image(file);
    EXPECT_EQ(image.size(), c.size) << c.extra.join(' ').toStdString();
  }
}

TEST(Launcher, DescribePrintsTheScreenAsJson) {
  const Outcome r = run({"--describe"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["kind"], "GalleryRoot");
  EXPECT_TRUE(has_text(j, "Pagora gallery"));
  EXPECT_TRUE(has_text(j, "Last event: none"));
}

TEST(Launcher, SettleWaitsForTheFirstAnswer) {
  // The "working" fixture answers from a worker after 400 ms.
  const Outcome first = run({"--describe", "--fixture", "working"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_TRUE(has_text(json::parse(first.out), "Last event: working"));

  // With a 5 s limit the capture waits until the root stops reporting outstanding work, which
  // happens once the 400 ms answer has arrived.
  const Outcome settled = run({"--describe", "--fixture", "working", "--settle", "5"});
  ASSERT_EQ(settled.exit_code, 0) << settled.err;
  EXPECT_TRUE(has_text(json::parse(settled.out), "Last event: worker.finished"));

  // At most SECONDS: a short limit captures before the answer.
  const Outcome cut = run({"--describe", "--fixture", "working", "--settle", "0.1"});
  ASSERT_EQ(cut.exit_code, 0) << cut.err;
  EXPECT_TRUE(has_text(json::parse(cut.out), "Last event: working"));
}

TEST(Launcher, HelpAndUsageErrors) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--screenshot"), std::string::npos);
  EXPECT_NE(help.out.find("--settle"), std::string::npos);

  struct Case {
    QStringList args;
  };
  // Each case is a missing value, a bad value ("abc", "-1", "blue") or a combination the launcher
  // refuses. Each must exit with 2 and write a message on stderr.
  for (const Case& c : {Case{{"--bogus"}}, Case{{"--fixture"}}, Case{{"--settle", "abc", "--describe"}},
                        Case{{"--settle", "-1", "--describe"}}, Case{{"--settle", "3"}},
                        Case{{"--describe", "--screenshot", "x.png"}}, Case{{"--invoke", "pagora"}},
                        Case{{"--list-actions", "--describe"}}, Case{{"--invoke", "a", "b", "--list-actions"}},
                        Case{{"--activate-action"}}, Case{{"--activate-action", "refresh", "--fixture", "empty"}},
                        Case{{"--color-scheme", "blue"}}, Case{{"--color-scheme"}}}) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args.join(' ').toStdString();
    EXPECT_FALSE(r.err.empty());
  }
}

TEST(Launcher, AnUnknownFixtureShowsTheDefaultStateAndSaysSo) {
  const Outcome plain = run({"--describe"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  struct Case {
    std::string name;
    std::string said;  // how stderr quotes it
  };
  // The last name contains control characters; its expected quote shows them escaped as text.
  for (const Case& c :
       {Case{"bogus", "'bogus'"}, Case{"Narrow", "'Narrow'"}, Case{"\x1b]2;owned\x07", "'\\x1b]2;owned\\x07'"}}) {
    const Outcome r = run({"--describe", "--fixture", QString::fromStdString(c.name)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The stdout of an unknown fixture must match the plain run byte for byte: the default state,
    // not a partial one.
    EXPECT_EQ(r.out, plain.out) << c.said << " did not show the default state";
    EXPECT_NE(r.err.find("no fixture named " + c.said + "; showing the default state"), std::string::npos)
        << "stderr: " << r.err;
    // The terminal never receives the raw control characters.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  }
  // A known one says nothing of the kind.
  const Outcome known = run({"--describe", "--fixture", "narrow"});
  // Checks that the warning appears only for unknown fixtures.
  EXPECT_EQ(known.exit_code, 0);
  EXPECT_EQ(known.err.find("no fixture"), std::string::npos) << known.err;
}

TEST(Launcher, UnwritableScreenshotFails) {
  const Outcome r = run({"--screenshot", "/nonexistent-folder/shot.png"});
  // A failure to write the screenshot exits with 1, which keeps it apart from usage errors, which
  // exit with 2.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos);
}

}  // namespace
