#include "busy_workers.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace gallery {

namespace {

// A scan-like A4 page at 100 dpi: grey paper with noise, which compresses
// poorly, so each round spends its time inside the encoder.
QImage noisy_page() {
  QImage page(827, 1169, QImage::Format_RGB888);
  std::minstd_rand noise(7);
  for (int y = 0; y < page.height(); ++y) {
    uchar* line = page.scanLine(y);
    for (int x = 0; x < page.width() * 3; ++x) line[x] = static_cast<uchar>(200 + noise() % 40);
  }
  return page;
}

}  // namespace

void start_codec_workers(int count) {
  static std::atomic<int> through_once{0};
  for (int i = 0; i < count; ++i) {
    std::thread([count] {
      QImage page = noisy_page();
      bool reported = false;
      for (;;) {
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        page.save(&out, "PNG");
        page = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB888);
        if (!reported && ++through_once == count) {
          std::printf("busy\n");
          std::fflush(stdout);
        }
        reported = true;
      }
    }).detach();
  }
}

}  // namespace gallery
