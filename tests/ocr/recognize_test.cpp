// recognize against small shell scripts posing as the engine on a private
// search path: every failure it can meet, the exact texts, the arguments it
// passes, and no temporary file left behind whatever happens, nor an engine
// left running when its caller dies.
#include "ocr/engine.h"
#include "ocr/ocr.h"
#include "page_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ocr::OcrError;

// Reads the whole file as raw bytes, so the logs written by the fake engine compare byte for byte,
// and the binary PNG it copied keeps its exact content.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh private root holding three folders: bin (the only search path, so the
// fake engine is the one found), temp (the temporary folder, checked for leftovers) and log (where
// the scripts leave their traces).
class RecognizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is passed through
    // its writable buffer and read back afterwards.
    std::string pattern = (fs::temp_directory_path() / "ocr-recognize-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(bin());
    fs::create_directory(temp());
    fs::create_directory(log());
    settings_.search_path = bin().string();
    settings_.temporary_folder = temp();
    // A generous default limit; the table of failures below narrows it for the hanging cases.
    settings_.time_limit = 10s;
  }
  // Removes the fake engine, the logs and anything left in temp, so one test cannot see another's
  // traces.
  void TearDown() override { fs::remove_all(root_); }

  fs::path bin() const { return root_ / "bin"; }
  fs::path temp() const { return root_ / "temp"; }
  fs::path log() const { return root_ / "log"; }

  // Installs a fake engine; it records that it ran, then runs `body`.
  void engine(const std::string& body, fs::perms perms = fs::perms::owner_all) {
    const fs::path path = bin() / "tesseract";
    // The script touches the marker before running `body`, so engine_ran reports any start, even
    // one whose body fails at once.
    std::ofstream(path) << "#!/bin/sh\ntouch '" << (log() / "ran").string() << "'\n" << body << "\n";
    fs::permissions(path, perms);
  }
  bool engine_ran() const { return fs::exists(log() / "ran"); }

  std::expected<ocr::OcrResult, OcrError> run(std::string_view language = "eng") {
    return ocr::detail::recognize_with(ocr_test::view(page_), language, settings_);
  }

  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp())) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path root_;
  ocr::detail::EngineSettings settings_;
  // A 64 by 48 page of uniform grey; the PNG header check below expects exactly these dimensions.
  ocr::GrayImage page_{64, 48, std::vector<std::uint8_t>(64 * 48, 200)};
};

const std::string table =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n"
    "5\t1\t1\t1\t2\t1\t5\t30\t20\t10\t91\tAgain\n"
    "5\t1\t1\t1\t1\t1\t5\t5\t20\t10\t95.5\tHello\n"
    "5\t1\t1\t1\t1\t2\t30\t5\t20\t10\t-1\t\n"
    "5\t1\t1\t1\t1\t3\t30\t5\t20\t10\t88\twor\xffld\n";

// The script logs its arguments, its thread limit, a copy of the page it was given, and a listing
// of the temporary folder taken while it runs. It then prints the prepared table as its output.
TEST_F(RecognizeTest, PassesTheFiveArgumentsAndAPngAndReadsTheTable) {
  const std::string log_dir = log().string();
  engine("printf '%s\\n' \"$@\" > '" + log_dir +
         "/args'\n"
         "printf '%s' \"$OMP_THREAD_LIMIT\" > '" +
         log_dir +
         "/threads'\n"
         "cp \"$1\" '" +
         log_dir +
         "/image.png'\n"
         "ls -A '" +
         temp().string() + "' > '" + log_dir +
         "/during'\n"
         "printf '" +
         std::string("%s") + "' \"$(cat '" + (log() / "table").string() + "')\"");
  // Written after the script is installed but before the run, because the script reads it only
  // when it runs.
  std::ofstream(log() / "table", std::ios::binary) << table;

  const auto result = run("eng+deu");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->language, "eng+deu");
  ASSERT_EQ(result->words.size(), 3u);
  EXPECT_EQ(result->words[0].text, "Hello");
  EXPECT_EQ(result->words[1].text, "wor\xEF\xBF\xBDld");  // invalid byte replaced
  EXPECT_EQ(result->words[2].text, "Again");
  // recognized_text joins the words of a line with spaces and separates lines with a newline.
  EXPECT_EQ(ocr::recognized_text(*result), "Hello wor\xEF\xBF\xBDld\nAgain");

  std::istringstream args(read_all(log() / "args"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(args, line);) lines.push_back(line);
  // Each argument is on its own line, so exactly five lines means exactly five arguments.
  ASSERT_EQ(lines.size(), 5u);
  // The page has no name: the engine reads it through its own descriptor.
  EXPECT_EQ((std::vector<std::string>(lines.begin(), lines.end())),
            (std::vector<std::string>{"/proc/self/fd/3", "stdout", "-l", "eng+deu", "tsv"}));
  // Empty while the engine was reading the page, so the page never had a name in the temporary
  // folder.
  EXPECT_EQ(read_all(log() / "during"), "") << "the temporary folder while the engine ran";
  EXPECT_EQ(read_all(log() / "threads"), "1");
  // The limit of 1 is set only in the engine's environment. The test's own environment is either
  // unset or holds another value.
  EXPECT_EQ(::getenv("OMP_THREAD_LIMIT") == nullptr || std::string(::getenv("OMP_THREAD_LIMIT")) != "1", true);

  const std::string png = read_all(log() / "image.png");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // In a PNG, bytes 16 to 23 are the header's width and height as big-endian 32-bit values.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x30", 8));  // 64 x 48
  EXPECT_TRUE(leftovers().empty());
}

// Whether process `pid` is gone (or dead, waiting to be reaped).
bool gone(pid_t pid) {
  // A missing stat file means the process has already been reaped.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The state letter follows the last ')' and a space. Searching from the end copes with a command
  // name that itself holds ')' or spaces.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The caller dies (a crash, a kill) while the engine reads the page: the page
// never had a name in the folder, and the engine is killed with the caller.
TEST_F(RecognizeTest, ACallerThatDiesLeavesNoPageAndNoEngine) {
  // The shell writes its own pid, then exec replaces it with sleep under that same pid, so the
  // recorded pid is the engine that must die.
  engine("echo $$ > '" + (log() / "engine.pid").string() + "'\nexec sleep 60");
  // The recognition runs in a forked child so it can be SIGKILLed without killing the test. _exit
  // keeps the child from carrying on with the test body, the fixture teardown and the runner's
  // exit handlers.
  const pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    run();
    ::_exit(0);
  }
  pid_t engine_pid = 0;
  // Polls for up to 1000 times 10 ms, that is 10 s. The read leaves 0 while the file is absent or
  // still empty.
  for (int i = 0; i < 1000 && engine_pid == 0; ++i) {
    std::ifstream(log() / "engine.pid") >> engine_pid;
    if (engine_pid == 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(engine_pid, 0) << "the engine did not start";
  EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "while the engine runs";
  ::kill(caller, SIGKILL);
  // Reaps the killed caller, so only the engine's fate remains to be observed.
  ASSERT_EQ(::waitpid(caller, nullptr, 0), caller);
  bool engine_gone = false;
  // Waits up to 500 times 10 ms, that is 5 s. The engine is not this process's child, so a zombie
  // left behind also counts as gone.
  for (int i = 0; i < 500 && !(engine_gone = gone(engine_pid)); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(engine_gone) << "the engine outlived its caller";
  // Kills a surviving engine so that a failure does not leave a 60 s sleeper running.
  if (!engine_gone) ::kill(engine_pid, SIGKILL);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(RecognizeTest, EngineDefaultThreadingWhenAsked) {
  // ${VAR-unset} gives "unset" only when the variable is absent; an empty value stays empty. The
  // header alone makes the run succeed.
  engine("printf '%s' \"${OMP_THREAD_LIMIT-unset}\" > '" + log().string() + "/threads'; echo header");
  settings_.single_threaded = false;
  ASSERT_TRUE(run().has_value());
  const char* outer = ::getenv("OMP_THREAD_LIMIT");
  // With single_threaded off, the engine sees exactly what the test process has.
  EXPECT_EQ(read_all(log() / "threads"), outer ? outer : "unset");
}

TEST_F(RecognizeTest, EngineAnswersMapToTheirFailures) {
  std::string six_hundred;
  // 600 two-byte characters are expected to come back as 500 characters, that is 1000 bytes. The
  // cut counts characters, not bytes.
  for (int i = 0; i < 600; ++i) six_hundred += "\xc3\xa9";  // é: 1200 bytes, 600 characters
  std::string five_hundred;
  for (int i = 0; i < 500; ++i) five_hundred += "\xc3\xa9";
  const std::string log_dir = log().string();

  const struct {
    const char* name;
    std::string body;
    std::chrono::milliseconds limit;
    std::optional<OcrError> error;  // none: success with no words
  } cases[] = {
      {"one line of diagnostics and status 1", "echo 'Failed loading language xyz' >&2; exit 1", 10s,
       OcrError::engine_failed("Failed loading language xyz")},
      {"status 1 and silence", "exit 1", 10s, OcrError::engine_failed("")},
      {"diagnostics trimmed", "printf '\\n  two\\nlines \\r\\n' >&2; exit 3", 10s,
       OcrError::engine_failed("two\nlines")},
      {"600 characters of diagnostics", "printf '" + six_hundred + "' >&2; exit 1", 10s,
       OcrError::engine_failed(five_hundred)},
      {"invalid UTF-8 diagnostics", "printf 'bad \\377 byte' >&2; exit 2", 10s,
       OcrError::engine_failed("bad \xEF\xBF\xBD byte")},
      {"table of only a header", "echo header", 10s, std::nullopt},
      {"no output at all", "exit 0", 10s, std::nullopt},
      {"stdout just over 16 MiB", "head -c 16777217 /dev/zero; sleep 30", 10s,
       OcrError::engine_failed("OCR output exceeded the safety limit")},
      {"stderr over 4 KiB", "head -c 4097 /dev/zero >&2; sleep 30", 10s,
       OcrError::engine_failed("OCR diagnostics exceeded the safety limit")},
      {"hang", "exec sleep 30", 300ms, OcrError::engine_failed("OCR engine timed out")},
      {"sleeper keeps stdout open while the engine hangs", "sleep 30 & sleep 30", 300ms,
       OcrError::engine_failed("OCR engine timed out")},
      {"killed by a signal", "kill -SEGV $$", 10s, OcrError::engine_failed("OCR engine process failed")},
      {"program without permission to run", "", 10s,
       OcrError::io_error(std::make_error_code(std::errc::permission_denied))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only this case installs the script without execute bits, which must surface as
    // permission_denied.
    const bool runnable = std::string(c.name) != "program without permission to run";
    engine(c.body, runnable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    settings_.time_limit = c.limit;
    const auto start = std::chrono::steady_clock::now();
    const auto result = run();
    // Under 5 s even for bodies that sleep 30 s. Output over its limit, a hang past the 300 ms
    // limit, or a background sleeper holding stdout open must each end the run early.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error) << result.error().message;
    } else {
      ASSERT_TRUE(result.has_value()) << result.error().message;
      EXPECT_TRUE(result->words.empty());
    }
    // Checked after every case, failures included.
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }
}

TEST_F(RecognizeTest, SleeperLeftByAFinishedEngineDoesNotDelayTheResult) {
  // The background sleep inherits stdout. The result must still arrive within 3 s, so recognition
  // does not wait for end of file once the engine itself has exited.
  engine("sleep 30 &\nprintf 'header\\n5\\t1\\t1\\t1\\t1\\t1\\t0\\t0\\t9\\t9\\t90\\tdone\\n'");
  const auto start = std::chrono::steady_clock::now();
  const auto result = run();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->words.size(), 1u);
  EXPECT_EQ(result->words[0].text, "done");
  EXPECT_TRUE(leftovers().empty());
}

// The engine is installed once, before the loop. A start in any case would leave the marker
// behind, so engine_ran stays false only if no case ever reached the engine.
TEST_F(RecognizeTest, FailuresBeforeTheEngineStartsIt) {
  engine("echo header");
  const struct {
    const char* name;
    std::string language;
    ocr::ImageView image;
    OcrError::Kind kind;
  } cases[] = {
      {"empty language", "", ocr_test::view(page_), OcrError::Kind::InvalidLanguage},
      {"65-byte language", std::string(65, 'a'), ocr_test::view(page_), OcrError::Kind::InvalidLanguage},
      {"leading plus", "+eng", ocr_test::view(page_), OcrError::Kind::InvalidLanguage},
      {"trailing plus", "eng+", ocr_test::view(page_), OcrError::Kind::InvalidLanguage},
      {"space", "en g", ocr_test::view(page_), OcrError::Kind::InvalidLanguage},
      {"semicolon", "eng;rm", ocr_test::view(page_), OcrError::Kind::InvalidLanguage},
      {"image too large", "eng", ocr::ImageView{10001, 10, ocr::PixelFormat::Rgba8, {}, 0},
       OcrError::Kind::ImageTooLarge},
      {"empty image cannot be written", "eng", ocr::ImageView{0, 0, ocr::PixelFormat::Rgba8, {}, 0},
       OcrError::Kind::ImageEncoding},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Called directly because each case brings its own image.
    const auto result = ocr::detail::recognize_with(c.image, c.language, settings_);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_FALSE(engine_ran());
    EXPECT_TRUE(leftovers().empty());
  }
  EXPECT_TRUE(run("chi_sim").has_value());
  // The length limit is 64 bytes: 64 passes where 65 fails. An underscore is allowed, as "chi_sim"
  // shows.
  EXPECT_TRUE(run(std::string(64, 'a')).has_value());
}

TEST_F(RecognizeTest, MissingEngineAndMissingTemporaryFolder) {
  // No script is installed yet, so the search path holds no engine at all.
  auto result = run();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), OcrError::engine_missing());
  EXPECT_TRUE(leftovers().empty());

  engine("echo header");
  // The temporary folder is absent, so the run fails with ENOENT before the engine is started.
  settings_.temporary_folder = root_ / "absent";
  result = run();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, OcrError::Kind::Io);
  EXPECT_EQ(result.error().io, std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_FALSE(engine_ran());
}

}  // namespace
