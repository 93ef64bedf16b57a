// The copies field and the job agree: every character typed stays in the
// field and its cell holds the number it reads as; pressing Print shows, and
// sends, the number the job carries. The real renderer over the root widget
// with its fakes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "support/fakes.h"
#include "surface/dispatch.h"
#include "vimo_ui/qt/number_field.h"
#include "vimo_ui/qt/renderer.h"

namespace pagora::testing {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct PrintWindow {
  Rig rig;
  std::unique_ptr<surface::Pagora> app = surface::Pagora::idle(rig.collaborators());
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  vimo_ui::qt::Renderer renderer{window.get()};
  std::string document = (std::filesystem::temp_directory_path() / "pagora-copies-letter.pdf").string();

  PrintWindow() {
    std::ofstream(document) << "%PDF-1.4\n";
    app->snapshot = ServiceSnapshot{std::vector{queue("Office")}, std::vector<printing::PrintJob>{},
                                    std::vector<printing::Scanner>{}};
    surface::dispatch(*app, Message{msg::ChooseDocument{}});
    rig.portal->answer({vimo_ui::PickAnswer::Picked{document}});
    settle();
    // The document is opened and checked by the preview worker before Print.
    EXPECT_TRUE(rig.workers->run(service::kPreviewWorker));
    settle();
    window->resize(1000, 700);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    render();
  }
  ~PrintWindow() { std::filesystem::remove(document); }

  // Hands every waiting event to the root and draws what it shows.
  void settle() {
    vimo_ui::UpdateContext cx;
    while (app->update(cx)) {
    }
  }
  void render() {
    renderer.render(*app->view);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  vimo_ui::qt::NumberField* field() const {
    return renderer.widget_for_control("pagora.print.copies")->findChild<vimo_ui::qt::NumberField*>();
  }
  QLineEdit* edit() const { return field()->findChild<QLineEdit*>(); }
  void type(const std::string& text) {
    field()->setFocus();
    edit()->selectAll();
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClicks(edit(), QString::fromStdString(text));
  }
  // The print worker's call to the service.
  std::string sent() {
    settle();
    render();
    rig.workers->run(service::kPrintDocumentWorker);
    for (const auto& c : rig.printing->calls())
      if (c.starts_with("print ")) return c;
    return "nothing sent";
  }
};

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

struct Row {
  const char* typed;
  double held;          // the cell while the field shows what was typed
  const char* settled;  // shown once Print is pressed
  int copies;           // on the job
};
const Row rows[] = {
    {"100", 100, "99", 99}, {"0", 0, "1", 1}, {"", kNone, "1", 1}, {"abc", kNone, "1", 1}, {"2.5", 2.5, "2", 2},
};

TEST(CopiesField, ClickingPrintShowsAndSendsTheNumberTheJobCarries) {
  for (const Row& r : rows) {
    PrintWindow w;
    w.type(r.typed);
    EXPECT_EQ(w.edit()->text().toStdString(), r.typed) << "typed " << r.typed;
    EXPECT_TRUE(same(w.app->print.copies->get(), r.held)) << "typed " << r.typed << ": " << w.app->print.copies->get();

    // The click takes the focus from the field before Print acts.
    QTest::mouseClick(w.renderer.widget_for_control("pagora.print.submit"), Qt::LeftButton);
    EXPECT_EQ(w.edit()->text().toStdString(), r.settled) << "typed " << r.typed;
    EXPECT_EQ(w.sent(), fmt::format("print {} Office {} one-sided", w.document, r.copies)) << "typed " << r.typed;
    EXPECT_EQ(w.edit()->text().toStdString(), r.settled) << "typed " << r.typed;
  }
}

// Print pressed without leaving the field (Enter on the button, or a
// script): the field still ends up showing what was sent.
TEST(CopiesField, PrintFromAScriptStillShowsWhatWasSent) {
  for (const Row& r : rows) {
    PrintWindow w;
    w.type(r.typed);
    ASSERT_TRUE(vimo_ui::testing::press(*w.app->view, "pagora.print.submit"));
    EXPECT_EQ(w.sent(), fmt::format("print {} Office {} one-sided", w.document, r.copies)) << "typed " << r.typed;
    EXPECT_EQ(w.edit()->text().toStdString(), r.settled) << "typed " << r.typed;
  }
}

TEST(CopiesField, TheRangeIsStatedBesideIt) {
  PrintWindow w;
  EXPECT_TRUE(vimo_ui::testing::has_text(*w.app->view, "1–99"));
}

}  // namespace
}  // namespace pagora::testing
