// A window holding one renderer, shown offscreen at a given size, for the
// renderer's tests.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <memory>

#include "vimo_ui/qt/renderer.h"
#include "vimo_ui/widget.h"

struct Screen {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  int inputs = 0;
  vimo_ui::qt::Renderer renderer{window.get(), [this] { ++inputs; }};

  explicit Screen(int width = 520, int height = 400) {
    window->resize(width, height);
    window->show();
  }
  void show(const vimo_ui::Widget& tree) {
    renderer.render(tree);
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};
