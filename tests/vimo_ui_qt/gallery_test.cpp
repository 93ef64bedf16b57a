// The gallery through the whole loop: what the window shows matches the
// tree, and a press travels through the channel, the root's update and a
// reconciled rebuild without disturbing what the user was doing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <set>
#include <string>

#include "gallery.h"
#include "qt_wait.h"
#include "vimo_ui/qt/host.h"
#include "vimo_ui/testing.h"

namespace {

using namespace vimo_ui;

// Texts Qt shows as labels and button captions.
std::set<std::string> shown_texts(QWidget* window) {
  // Collects into a set, so a text shown twice counts once and the order of widgets does not
  // matter when compared with the tree's texts.
  std::set<std::string> out;
  for (auto* label : window->findChildren<QLabel*>())
    if (!label->text().isEmpty()) out.insert(label->text().toStdString());
  // Empty captions are left out, so a button without text adds nothing on the window's side.
  for (auto* button : window->findChildren<QAbstractButton*>())
    if (!button->text().isEmpty()) out.insert(button->text().toStdString());
  return out;
}

// Hands a fresh GalleryRoot to the host, keeps a borrowed pointer to it, and opens the window at
// 520 x 820, the same size as the "narrow" fixture. That is narrow enough that the gallery has to
// scroll.
struct GalleryWindow {
  qt::EventLoopHost host;
  gallery::GalleryRoot* root = nullptr;
  GalleryWindow() {
    auto owned = std::make_unique<gallery::GalleryRoot>();
    root = owned.get();
    host.set_root(std::move(owned));
    host.window()->resize(520, 820);
    host.window()->show();
    // Lets Qt lay out and paint the window before any test looks up its widgets.
    QCoreApplication::processEvents();
  }
};

TEST(Gallery, WindowShowsExactlyTheTreesTexts) {
  GalleryWindow g;
  std::set<std::string> expected;
  // Builds the expected set from every widget in the tree that carries text; a banner's message
  // and a card's title are optional, so each is added only when present.
  vimo_ui::testing::walk(*g.root, [&](const Widget& w) {
    if (auto* t = dynamic_cast<const Text*>(&w)) expected.insert(t->text);
    if (auto* b = dynamic_cast<const Button*>(&w)) expected.insert(b->label);
    if (auto* b = dynamic_cast<const Banner*>(&w)) {
      expected.insert(b->title);
      if (b->message) expected.insert(*b->message);
    }
    if (auto* c = dynamic_cast<const Card*>(&w); c && c->title) expected.insert(*c->title);
    if (auto* d = dynamic_cast<const Dropdown*>(&w)) expected.insert(d->label);
    if (auto* f = dynamic_cast<const NumberInput*>(&w)) expected.insert(f->label);
    if (auto* f = dynamic_cast<const TextInput*>(&w)) expected.insert(f->label);
    if (auto* t = dynamic_cast<const Toggle*>(&w)) expected.insert(t->label);
    if (auto* s = dynamic_cast<const ToggleGroup*>(&w)) expected.insert(s->labels.begin(), s->labels.end());
  });
  // Set equality works both ways: the window may not miss a text from the tree, and it may not
  // show one the tree lacks.
  EXPECT_EQ(shown_texts(g.host.window()), expected);
}

TEST(Gallery, PressGoesThroughTheLoopAndTheRebuildKeepsScrollAndWidgets) {
  GalleryWindow g;
  auto* area = g.host.window()->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  // Scrolling to 200 needs a maximum above 200; otherwise setValue would clamp the value and the
  // later scroll check would prove nothing.
  ASSERT_GT(area->verticalScrollBar()->maximum(), 200) << "the gallery is taller than the narrow window";
  area->verticalScrollBar()->setValue(200);
  // QPointer turns null if Qt deletes the button, so the later identity check catches a button
  // that was recreated rather than reused.
  QPointer<QWidget> refresh = g.host.renderer().widget_for_control("gallery.refresh");
  ASSERT_TRUE(refresh);
  refresh->setFocus();
  // The pump count is taken before the click, so the test can show that the host ran at least one
  // more pass.
  const std::uint64_t pumps = g.host.pump_count();

  QTest::mouseClick(static_cast<QAbstractButton*>(refresh.data()), Qt::LeftButton);
  // Waits until the root's update has taken the message and no further pass is scheduled, so the
  // rebuild has already been rendered.
  ASSERT_TRUE(run_until([&] { return g.root->last_event() == "gallery.refresh" && !g.host.scheduled(); }));
  QCoreApplication::processEvents();

  EXPECT_GT(g.host.pump_count(), pumps);
  EXPECT_TRUE(shown_texts(g.host.window()).contains("Last event: gallery.refresh"));
  EXPECT_EQ(g.host.renderer().widget_for_control("gallery.refresh"), refresh.data());
  // No widgets created or dropped means the rebuild was applied to the existing Qt widgets; that
  // is why the same button, the scroll offset and the focus all survive.
  EXPECT_EQ(g.host.renderer().last_stats().created, 0u);
  EXPECT_EQ(g.host.renderer().last_stats().dropped, 0u);
  EXPECT_EQ(area->verticalScrollBar()->value(), 200);
  EXPECT_EQ(QApplication::focusWidget(), refresh.data());
}

}  // namespace
