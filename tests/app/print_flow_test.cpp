// Printing a document end to end, with everything real but the desktop: the
// live collaborators, a private print service with a virtual printer, and a
// fake file chooser portal on a private session bus. Run under
// dbus-run-session.
#include <gtest/gtest.h>

#include <QUrl>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/system.h"
#include "fake_portal.h"
#include "files.h"
#include "qt_wait.h"
#include "sandbox_fixture.h"
#include "surface/pagora.h"
#include "thumbnail/thumbnail.h"
#include "vimo_ui/testing.h"

namespace pagora::app {
namespace {

using os_actions::testing::Sandbox;
using vimo_ui::testing::find_all;
using vimo_ui::testing::has_text;

std::size_t lines_in(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Running {
  std::unique_ptr<surface::Pagora> app;
  vimo_ui::UpdateContext cx;

  // Turns the event loop and hands every event to the root until `done`.
  bool until(const std::function<bool()>& done, int timeout_ms = 15000) {
    return run_until(
        [&] {
          while (app->update(cx)) {
          }
          return done();
        },
        timeout_ms);
  }
};

TEST(PrintFlow, ADocumentChosenInThePickerReachesThePrinterWithItsOptions) {
  const auto& box = Sandbox::get();
  const std::string document = box.dir + "/Travel plan.pdf";
  {
    const auto bytes = thumbnail::testing::pdf(
        {thumbnail::testing::filled_page(595, 842, "0.2 0.4 0.8"), thumbnail::testing::filled_page(595, 842, "1 0 0")});
    std::ofstream(document, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  testing_portal::FakePortal portal;
  ASSERT_TRUE(portal.start());

  auto collaborators = system_collaborators();
  // The preview helper as built, not where it would be installed.
  collaborators.thumbnailer = std::make_shared<thumbnail::SystemThumbnailer>(PAGORA_PREVIEW_HELPER);
  Running run{surface::Pagora::live(std::move(collaborators)), {}};
  ASSERT_TRUE(run.until([&] {
    return run.app->snapshot && run.app->snapshot->queues && !run.app->snapshot->queues->empty();
  })) << "no printers from the private service";

  // The dashboard's "Print a document" asks the desktop's picker.
  ASSERT_TRUE(vimo_ui::testing::press(*run.app->view, "pagora.print"));
  ASSERT_TRUE(run.until([&] { return portal.calls().size() == 1; }));
  EXPECT_EQ(portal.calls()[0].title, "Choose a document to print");
  QVariantMap results;
  results[QStringLiteral("uris")] =
      QStringList{QUrl::fromLocalFile(QString::fromStdString(document)).toString(QUrl::FullyEncoded)};
  portal.respond(0, {QVariant::fromValue(0u), results});

  // The print screen shows the first page once the preview worker is done.
  ASSERT_TRUE(run.until([&] { return !find_all<vimo_ui::Image>(*run.app->view).empty(); })) << "no ready preview";
  const auto* preview = find_all<vimo_ui::Image>(*run.app->view)[0];
  EXPECT_EQ(preview->label, "Preview of Travel plan.pdf");
  EXPECT_EQ(preview->height, 720u);
  EXPECT_NEAR(preview->width, 509, 1);
  EXPECT_EQ(run.app->print.target, "Pagora_Virtual_Printer");

  // What the copies field and the two-sided switch write when the user uses them.
  find_all<vimo_ui::NumberInput>(*run.app->view).at(0)->cell->set(3.0);
  find_all<vimo_ui::Toggle>(*run.app->view).at(0)->cell->set(true);
  const auto printed_before = lines_in(box.read_file("printed/jobs.log"));
  ASSERT_TRUE(vimo_ui::testing::press(*run.app->view, "pagora.print.submit"));

  ASSERT_TRUE(run.until([&] { return has_text(*run.app->view, "Document sent to printer"); }))
      << "the dashboard shows no outcome";
  ASSERT_TRUE(run.app->notice.has_value());
  EXPECT_EQ(run.app->notice->body, "Travel plan.pdf was sent to Pagora Virtual Printer.");
  EXPECT_TRUE(run.app->notice->success);

  // The virtual printer notes each job it receives, as it received it.
  ASSERT_TRUE(run.until([&] { return lines_in(box.read_file("printed/jobs.log")) > printed_before; }, 30000))
      << "the job never reached the printer";
  std::istringstream log(box.read_file("printed/jobs.log"));
  std::string line;
  for (std::size_t i = 0; i <= printed_before; ++i) std::getline(log, line);
  EXPECT_TRUE(line.starts_with("copies=3 sides=two-sided-long-edge ")) << line;
  EXPECT_NE(line.find("name=Travel plan.pdf"), std::string::npos) << line;
}

}  // namespace
}  // namespace pagora::app
