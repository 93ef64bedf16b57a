// What the print screen says of the document before Print, with the real
// thumbnail library over real files, and what Print sends: the open file
// the preview read, never a file changed since.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files.h"
#include "support/fakes.h"
#include "surface/dispatch.h"
#include "vimo_ui/testing.h"

namespace pagora::testing {
namespace {

namespace fs = std::filesystem;
using vimo_ui::testing::buttons_with_id;
using vimo_ui::testing::has_text;

struct Folder {
  fs::path path = fs::temp_directory_path() / ("pagora-document-check-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const auto file = (path / name).string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::string read(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

std::vector<std::uint8_t> letter() {
  return thumbnail::testing::pdf({thumbnail::testing::filled_page(595, 842, "0.2 0.4 0.8")});
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The root with the system's thumbnail library and the other fakes, a
// printer to send to, and the print screen of `path` once it is checked.
struct PrintScreen {
  Rig rig;
  std::unique_ptr<surface::Pagora> app;

  explicit PrintScreen(const std::string& path) {
    auto collaborators = rig.collaborators();
    collaborators.thumbnailer = std::make_shared<thumbnail::SystemThumbnailer>(PAGORA_PREVIEW_HELPER);
    app = surface::Pagora::idle(std::move(collaborators));
    app->snapshot = ServiceSnapshot{std::vector{queue("Office")}, std::vector<printing::PrintJob>{},
                                    std::vector<printing::Scanner>{}};
    surface::dispatch(*app, Message{msg::ChooseDocument{}});
    rig.portal->answer({vimo_ui::PickAnswer::Picked{path}});
    settle();
    EXPECT_TRUE(has_text(*app->view, "Checking the document…"));
    EXPECT_FALSE(print_enabled()) << "Print waits for the check";
    EXPECT_TRUE(rig.workers->run(service::kPreviewWorker));
    settle();
  }
  void settle() {
    vimo_ui::UpdateContext cx;
    while (app->update(cx)) {
    }
  }
  bool print_enabled() const {
    const auto buttons = buttons_with_id(*app->view, "pagora.print.submit");
    return buttons.size() == 1 && buttons[0]->enabled;
  }
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& c : rig.printing->calls())
      if (c.starts_with("print ")) out.push_back(c);
    return out;
  }
};

TEST(DocumentCheck, WhatCannotBePrintedIsSaidInPlaceOfReadyAndPrintIsDisabled) {
  Folder folder;
  const std::string plain = folder.write("plain.pdf", letter());
  const std::string locked = (folder.path / "locked.pdf").string();
  const std::string no_print = (folder.path / "no-print.pdf").string();
  ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- '" + plain + "' '" + locked + "'").c_str()), 0);
  ASSERT_EQ(std::system(("qpdf --encrypt '' owner 256 --print=none -- '" + plain + "' '" + no_print + "'").c_str()), 0);
  fs::create_directories(folder.path / "Reports");
  struct Row {
    std::string path;
    std::string said;
  };
  const Row rows[] = {
      {folder.write("empty.pdf", {}), "This file is empty."},
      {locked, "This PDF is protected by a password. Open it in a PDF viewer and print from there."},
      {no_print, "This PDF does not allow printing."},
      {folder.write("archive.zip", bytes_of(std::string_view("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10))),
       "Pagora cannot print this kind of file. Open it in its own app and print from there."},
      {(folder.path / "Reports").string(), "This is not a file that can be printed."},
      {(folder.path / "missing.pdf").string(), "This file cannot be read."},
  };
  for (const Row& r : rows) {
    PrintScreen screen(r.path);
    EXPECT_TRUE(has_text(*screen.app->view, r.said)) << r.path;
    EXPECT_FALSE(has_text(*screen.app->view, "Ready to print")) << r.path;
    EXPECT_FALSE(screen.print_enabled()) << r.path;
    // Pressed anyway (a script): nothing is sent.
    surface::dispatch(*screen.app, Message{msg::PrintDocument{}});
    screen.settle();
    EXPECT_FALSE(screen.rig.workers->run(service::kPrintDocumentWorker)) << r.path;
    EXPECT_TRUE(screen.sent().empty()) << r.path;
  }

  // What the service converts without a preview of ours is not refused.
  for (const auto& [name, bytes] :
       std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{{"plain.pdf", letter()},
                                                                      {"notes.txt", bytes_of("Shopping list\n")},
                                                                      {"poster.ps", bytes_of("%!PS-Adobe-3.0\n")}}) {
    PrintScreen screen(folder.write(name, bytes));
    EXPECT_TRUE(has_text(*screen.app->view, "Ready to print")) << name;
    EXPECT_TRUE(screen.print_enabled()) << name;
  }
}

// The preview and the job read one open file: a document rewritten after its
// preview is not printed unseen, and one replaced at its path prints what
// was shown.
TEST(DocumentCheck, PrintSendsWhatWasPreviewedOrSaysTheDocumentChanged) {
  Folder folder;
  const auto shown = letter();
  const std::string shown_text(shown.begin(), shown.end());
  const std::string changed_text = "%PDF-1.4\n% rewritten since\n";

  {  // Rewritten in place before Print: said on the screen, nothing sent.
    const std::string path = folder.write("rewritten.pdf", shown);
    PrintScreen screen(path);
    ASSERT_TRUE(screen.print_enabled());
    folder.write("rewritten.pdf", bytes_of(changed_text));
    ASSERT_TRUE(vimo_ui::testing::press(*screen.app->view, "pagora.print.submit"));
    screen.settle();
    EXPECT_TRUE(has_text(*screen.app->view, "The document changed since it was previewed."));
    EXPECT_FALSE(has_text(*screen.app->view, "Ready to print"));
    EXPECT_FALSE(screen.print_enabled());
    EXPECT_FALSE(screen.rig.workers->run(service::kPrintDocumentWorker));
    EXPECT_TRUE(screen.sent().empty());
  }
  {  // Rewritten after Print, before the job reads it: the job is not sent.
    const std::string path = folder.write("late.pdf", shown);
    PrintScreen screen(path);
    ASSERT_TRUE(vimo_ui::testing::press(*screen.app->view, "pagora.print.submit"));
    screen.settle();
    folder.write("late.pdf", bytes_of(changed_text));
    ASSERT_TRUE(screen.rig.workers->run(service::kPrintDocumentWorker));
    screen.settle();
    EXPECT_TRUE(screen.sent().empty());
    ASSERT_TRUE(screen.app->notice.has_value());
    EXPECT_EQ(screen.app->notice->title, "Could not print document");
    EXPECT_EQ(screen.app->notice->body, "The document changed since it was previewed.");
  }
  {  // Replaced at its path by another file (as editors save): the open file
     // is still what was shown, and that is what is sent.
    const std::string path = folder.write("replaced.pdf", shown);
    PrintScreen screen(path);
    const std::string other = folder.write("other.pdf", bytes_of(changed_text));
    fs::rename(other, path);
    ASSERT_TRUE(vimo_ui::testing::press(*screen.app->view, "pagora.print.submit"));
    screen.settle();
    ASSERT_TRUE(screen.rig.workers->run(service::kPrintDocumentWorker));
    ASSERT_EQ(screen.rig.printing->printed.size(), 1u);
    EXPECT_EQ(screen.rig.printing->printed[0], shown_text);
    EXPECT_EQ(folder.read(path), changed_text);
  }
}

}  // namespace
}  // namespace pagora::testing
