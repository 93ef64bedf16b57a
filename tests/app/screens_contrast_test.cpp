// Every fixture screen in both colour schemes, wide and narrow: each visible
// text meets WCAG AA against what it is drawn on, measured on the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>

#include "contrast.h"
#include "fixtures/fixtures.h"
#include "vimo_ui/qt/host.h"
#include "vimo_ui/qt/style.h"

namespace {

using vimo_ui::qt::ColorScheme;

// Thirteen fixture screens, numbered 0 to 12, are each drawn once per scheme and width; the
// summary line below writes the count as a literal 13, so it must change with this.
constexpr int fixture_states = 13;

TEST(ScreensContrast, EveryFixtureMeetsAaLightAndDarkAtBothWidths) {
  for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
    vimo_ui::qt::set_color_scheme(scheme);
    const char* name = scheme == ColorScheme::Dark ? "dark" : "light";
    // 21:1 is the highest contrast ratio WCAG allows (white on black), so any measured text lowers
    // these minimums.
    double lowest_body = 21, lowest_large = 21;
    std::string lowest_body_text;
    std::size_t measured = 0;
    for (const int width : {1280, 520}) {
      for (int state = 0; state < fixture_states; ++state) {
        vimo_ui::qt::EventLoopHost host;
        host.set_root(pagora::fixtures::fixture_screen(state));
        // Tall enough that the scrolling screens show all of their page.
        host.window()->resize(width, 2400);
        host.window()->show();
        // Lets the shown window lay out and paint before it is grabbed, so the image holds the
        // real pixels.
        QCoreApplication::processEvents();
        const auto texts = contrast::measure_texts(host.window(), host.window()->grab().toImage());
        EXPECT_FALSE(texts.empty()) << "state " << state;
        measured += texts.size();
        for (const auto& t : texts) {
          // WCAG AA asks 4.5:1 for body text and 3:1 for large text; each failure names the
          // scheme, state, width, text and both colours.
          EXPECT_GE(t.ratio, t.large ? 3.0 : 4.5)
              << name << ", state " << state << " at " << width << " px: '" << t.text << "' (" << t.where << ") ink "
              << t.ink.name().toStdString() << " on " << t.background.name().toStdString();
          if (t.large) {
            lowest_large = std::min(lowest_large, t.ratio);
          } else if (t.ratio < lowest_body) {
            lowest_body = t.ratio;
            lowest_body_text = t.text;
          }
        }
      }
    }
    std::printf("%s: %zu texts on 13 screens at 1280 and 520 px; lowest body %.2f:1 ('%s'), lowest large %.2f:1\n",
                name, measured, lowest_body, lowest_body_text.c_str(), lowest_large);
  }
  // Leaves the scheme light for whatever runs next in the same process.
  vimo_ui::qt::set_color_scheme(ColorScheme::Light);
}

}  // namespace
