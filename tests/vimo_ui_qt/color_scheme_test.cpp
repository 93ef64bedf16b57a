// Following the desktop's light or dark preference through a fake portal's
// settings on a private session bus. Run under dbus-run-session.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QDBusConnection>

#include "fake_portal.h"
#include "gallery.h"
#include "qt_wait.h"
#include "vimo_ui/qt/color_scheme.h"
#include "vimo_ui/qt/host.h"

namespace vimo_ui::qt {
namespace {

using testing_portal::FakePortal;

// Used only in failure messages; any scheme other than Dark prints as "light".
const char* name(ColorScheme s) { return s == ColorScheme::Dark ? "dark" : "light"; }

class ColorSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session"; }
  // Puts the process-wide scheme back to Light, so a test that followed the portal into dark does
  // not leave its colours to the next test.
  void TearDown() override { set_color_scheme(ColorScheme::Light); }

  // Replaces any earlier fake, so each call starts a fresh portal. A nullopt value means the
  // portal lacks the setting. read_one false makes it support only the older Read call.
  void start_portal(std::optional<uint> value, bool read_one = true) {
    fake = std::make_unique<FakePortal>();
    fake->set_color_scheme(value);
    fake->set_read_one_supported(read_one);
    ASSERT_TRUE(fake->start());
  }
  // The callback appends every reported scheme to `reported`, so tests can check both how many
  // changes came and in what order.
  std::unique_ptr<ColorSchemeFollower> follow(ColorScheme fallback) {
    return std::make_unique<ColorSchemeFollower>(QDBusConnection::sessionBus(), fallback,
                                                 [this](ColorScheme s) { reported.push_back(s); });
  }

  std::unique_ptr<FakePortal> fake;
  std::vector<ColorScheme> reported;
};

TEST(PortalValue, OneIsDarkTwoIsLightAnythingElseNoPreference) {
  EXPECT_EQ(scheme_from_portal_value(1), ColorScheme::Dark);
  EXPECT_EQ(scheme_from_portal_value(2), ColorScheme::Light);
  EXPECT_EQ(scheme_from_portal_value(0), std::nullopt);
  EXPECT_EQ(scheme_from_portal_value(3), std::nullopt);
}

TEST_F(ColorSchemeTest, TheFirstReadTakesThePortalsPreferenceOverTheFallback) {
  struct Case {
    std::optional<uint> value;  // nullopt: the portal lacks the setting
    bool read_one;
    ColorScheme fallback, expected;
  };
  const Case cases[] = {
      {1, true, ColorScheme::Light, ColorScheme::Dark},
      {2, true, ColorScheme::Dark, ColorScheme::Light},
      {0, true, ColorScheme::Dark, ColorScheme::Dark},    // no preference: the platform's
      {1, false, ColorScheme::Light, ColorScheme::Dark},  // an older portal: Read, a variant in a variant
      {std::nullopt, true, ColorScheme::Dark, ColorScheme::Dark},
  };
  // Each case gets its own portal and follower. The fake leaves the bus at the end of the case,
  // before the next case starts its own.
  for (const Case& c : cases) {
    start_portal(c.value, c.read_one);
    auto follower = follow(c.fallback);
    EXPECT_EQ(follower->read_now(), c.expected) << "value " << (c.value ? int(*c.value) : -1)
                                                << (c.read_one ? "" : " via Read") << ", fallback " << name(c.fallback);
    // At least one settings read shows that the answer came from asking the portal, not only from
    // the fallback.
    EXPECT_GE(fake->settings_reads(), 1);
    fake->leave();
  }
}

TEST_F(ColorSchemeTest, WithoutAPortalTheFallbackHoldsAndNothingIsReported) {
  auto follower = follow(ColorScheme::Dark);
  // With no portal on the bus, the fallback Dark comes back and the callback is never called.
  EXPECT_EQ(follower->read_now(200), ColorScheme::Dark);
  EXPECT_TRUE(reported.empty());
}

TEST_F(ColorSchemeTest, ChangesAreFollowedLiveAndOtherSettingsIgnored) {
  start_portal(2);
  auto follower = follow(ColorScheme::Light);
  ASSERT_EQ(follower->read_now(), ColorScheme::Light);

  fake->change_color_scheme(1);
  // The portal's change arrives as a bus signal, so the event loop has to run until the follower
  // reports it.
  ASSERT_TRUE(run_until([&] { return reported.size() == 1; })) << "no change reported";
  EXPECT_EQ(reported.back(), ColorScheme::Dark);

  // Neighbours of the setting change nothing.
  fake->change_other_setting("org.freedesktop.appearance", "accent-color", 2);
  // The same key under a different namespace must be ignored, just like a different key in the
  // right namespace.
  fake->change_other_setting("org.gnome.desktop.interface", "color-scheme", 2);
  // Back to no preference: the fallback (light) again.
  fake->change_color_scheme(0);
  ASSERT_TRUE(run_until([&] { return reported.size() >= 2; }));
  // Exactly two reports prove that neither neighbouring setting caused one. Value 0 means no
  // preference, so the fallback Light is reported.
  EXPECT_EQ(reported, (std::vector{ColorScheme::Dark, ColorScheme::Light}));
  EXPECT_EQ(follower->current(), ColorScheme::Light);
}

// The launcher's wiring: a change from the portal repaints the open window.
TEST_F(ColorSchemeTest, AWindowTurnsDarkWhenThePortalSaysSo) {
  start_portal(2);
  EventLoopHost host;
  host.set_root(std::make_unique<gallery::GalleryRoot>());
  host.window()->resize(520, 820);
  host.window()->show();
  // The same wiring as the launcher: set the global scheme, then ask the host to repaint.
  ColorSchemeFollower follower(QDBusConnection::sessionBus(), ColorScheme::Light, [&host](ColorScheme s) {
    set_color_scheme(s);
    host.schedule();
  });
  follower.read_now();
  // Grabs the whole window and samples pixel (2,2), which the test expects to show the window's
  // background colour.
  auto corner = [&] { return QColor(host.window()->grab().toImage().pixel(2, 2)); };
  ASSERT_EQ(corner(), light_palette().window);

  fake->change_color_scheme(1);
  EXPECT_TRUE(run_until([&] { return corner() == dark_palette().window; }))
      << "window still " << corner().name().toStdString();
  fake->change_color_scheme(2);
  EXPECT_TRUE(run_until([&] { return corner() == light_palette().window; }));
}

}  // namespace
}  // namespace vimo_ui::qt
