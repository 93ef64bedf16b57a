// file: URIs from the desktop's picker turned into local paths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vimo_ui/file_uri.h"

namespace vimo_ui {
namespace {

TEST(FileUri, LocalPathsAndRefusals) {
  struct Case {
    const char* name;
    std::string uri;
    std::optional<std::string> path;
  };
  // Accepted are file URIs with an empty or "localhost" host in any case, and the single-slash
  // form; escapes decode to raw bytes, even when those bytes are not UTF-8, and an escaped "/",
  // "?" or "#" stays in the path, while an unescaped query or fragment is dropped; another scheme
  // or host, a relative or empty path, a malformed escape or an escaped NUL gives no path.
  const std::vector<Case> table = {
      {"plain", "file:///home/mavo/report.pdf", "/home/mavo/report.pdf"},
      {"spaces and non-ASCII, escaped", "file:///home/mavo/Re%CC%81sume%CC%81%20f%C3%BCr%20Ma%C3%AFa.pdf",
       "/home/mavo/Re\xcc\x81sume\xcc\x81 f\xc3\xbcr Ma\xc3\xaf"
       "a.pdf"},
      {"escapes in either case", "file:///tmp/a%2fb%2Fc", "/tmp/a/b/c"},
      {"a name that is not UTF-8 keeps its bytes", "file:///tmp/caf%E9.txt", "/tmp/caf\xe9.txt"},
      {"escaped question mark and hash stay in the name", "file:///tmp/what%3F%23.txt", "/tmp/what?#.txt"},
      {"query and fragment are not the path", "file:///tmp/x.pdf?a=1#p2", "/tmp/x.pdf"},
      {"localhost", "file://localhost/tmp/x", "/tmp/x"},
      {"scheme and host in capitals", "FILE://LocalHost/tmp/x", "/tmp/x"},
      {"single slash form", "file:/tmp/x", "/tmp/x"},
      {"another scheme", "https://example.org/x.pdf", std::nullopt},
      {"a portal document URI", "document:///1234/x.pdf", std::nullopt},
      {"another host", "file://printserver/share/x.pdf", std::nullopt},
      {"relative", "file:x.pdf", std::nullopt},
      {"no path", "file://", std::nullopt},
      {"empty", "", std::nullopt},
      {"no scheme", "/tmp/x.pdf", std::nullopt},
      {"escape cut short", "file:///tmp/x%2", std::nullopt},
      {"escape not hex", "file:///tmp/x%zz", std::nullopt},
      {"escaped NUL", "file:///tmp/x%00.pdf", std::nullopt},
  };
  // Each case's name is printed on failure, so a broken row is easy to find.
  for (const auto& c : table) EXPECT_EQ(local_path_from_uri(c.uri), c.path) << c.name;
}

}  // namespace
}  // namespace vimo_ui
