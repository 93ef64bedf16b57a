// Reduces screenshots to the small pictures kept as accepted ones, and
// compares a new one with the accepted one (see compare.cpp for how).
//
//   visual_diff reduce SHOT.png OUT.png
//   visual_diff compare ACCEPTED.png CANDIDATE.png [DIFF.png]
//
// Pictures of different sizes always differ. Exit status: 0 same,
// 1 changed, 2 could not compare.
#include <cstdio>
#include <string>

#include <QImage>

#include "compare.h"

using visual::compare;
using visual::diff_picture;
using visual::Difference;
using visual::reduce;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: visual_diff reduce SHOT.png OUT.png\n"
               "       visual_diff compare ACCEPTED.png CANDIDATE.png [DIFF.png]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string mode = argv[1];
  if (mode == "reduce" && argc == 4) {
    const QImage shot(QString::fromLocal8Bit(argv[2]));
    if (shot.isNull()) {
      std::fprintf(stderr, "visual_diff: cannot read %s\n", argv[2]);
      return 2;
    }
    if (!reduce(shot).save(QString::fromLocal8Bit(argv[3]), "PNG", 0)) {
      std::fprintf(stderr, "visual_diff: cannot write %s\n", argv[3]);
      return 2;
    }
    return 0;
  }
  if (mode != "compare" || argc > 5) return usage();
  const QImage accepted = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
  const QImage candidate = QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_RGB32);
  if (accepted.isNull() || candidate.isNull()) {
    std::fprintf(stderr, "visual_diff: cannot read %s\n", accepted.isNull() ? argv[2] : argv[3]);
    return 2;
  }
  if (accepted.size() != candidate.size()) {
    std::printf("size %dx%d, accepted %dx%d\n", candidate.width(), candidate.height(), accepted.width(),
                accepted.height());
    return 1;
  }
  const Difference d = compare(accepted, candidate);
  if (d.changed_blocks == 0) return 0;
  // Reported in window pixels: the reduced pictures are half size.
  std::printf("%d of %d blocks changed (worst %.0f levels) within %dx%d at %d,%d\n", d.changed_blocks, d.blocks,
              d.worst, 2 * d.where.width(), 2 * d.where.height(), 2 * d.where.x(), 2 * d.where.y());
  if (argc == 5 && !diff_picture(candidate, accepted).save(QString::fromLocal8Bit(argv[4]), "PNG")) {
    std::fprintf(stderr, "visual_diff: cannot write %s\n", argv[4]);
    return 2;
  }
  return 1;
}
