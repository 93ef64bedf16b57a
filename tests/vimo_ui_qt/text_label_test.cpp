// TextLabel measures less often than QLabel but must answer exactly what
// QLabel answers, or screens would lay out differently.
#include <gtest/gtest.h>

#include <QLabel>

#include <string>
#include <vector>

#include "vimo_ui/qt/style.h"
#include "vimo_ui/qt/text_label.h"

namespace {

using vimo_ui::TextStyle;
using vimo_ui::qt::TextLabel;

void set_up(QLabel& label, const QString& text, const QFont& font, Qt::Alignment alignment) {
  label.setTextFormat(Qt::PlainText);
  label.setWordWrap(true);
  label.setAlignment(alignment);
  label.setFont(font);
  label.setText(text);
}

// Every number a layout asks a label for, over a spread of widths.
void expect_same_answers(const QLabel& reference, const TextLabel& label, const std::string& what) {
  EXPECT_EQ(label.sizeHint(), reference.sizeHint()) << what;
  // Narrower than its longest word the label wraps anywhere, which QLabel never does.
  EXPECT_LE(label.minimumSizeHint().width(), reference.minimumSizeHint().width()) << what;
  EXPECT_EQ(label.minimumSizeHint().height(), reference.minimumSizeHint().height()) << what;
  for (int width : {0, 1, 20, 45, 80, 119, 120, 121, 160, 200, 260, 333, 480, 640, 1000, 5000})
    if (width >= reference.minimumSizeHint().width()) {
      EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << what << " at width " << width;
    }
}

TEST(TextLabel, AnswersWhatQLabelAnswers) {
  const std::vector<QString> texts = {
      "",
      "Ready",
      "Available to your apps",
      "Lowest supply: 40% remaining",
      "Looking for printers, scanners, and unfinished documents.",
      "Choose Find printers and we\u2019ll guide you. Drivers and network details stay out of the way unless you "
      "need them. Open it and choose Print, or drop it here to preview pages and finishing options before "
      "anything is sent, whatever the window's width.",
      "two\nlines",
      "Français · Español — \u00fcberall",
  };
  struct Style {
    TextStyle style;
    int size;
  };
  const std::vector<Style> styles = {{TextStyle::Body, 14}, {TextStyle::Secondary, 13}, {TextStyle::Heading, 28}};
  const std::vector<Qt::Alignment> alignments = {Qt::AlignLeft | Qt::AlignTop, Qt::AlignLeft | Qt::AlignVCenter,
                                                 Qt::AlignRight | Qt::AlignTop};
  for (const QString& text : texts) {
    for (const Style& s : styles) {
      for (const Qt::Alignment alignment : alignments) {
        QLabel reference;
        TextLabel label;
        const QFont font = vimo_ui::qt::text_font(s.style, s.size);
        set_up(reference, text, font, alignment);
        set_up(label, text, font, alignment);
        expect_same_answers(reference, label, text.toStdString() + " @" + std::to_string(s.size));
      }
    }
  }
}

TEST(TextLabel, NoticesChangesOfTextFontAndLimits) {
  // One label changed step by step against a fresh QLabel at each step
  // (QLabel itself keeps stale hints when only its limits change).
  TextLabel label;
  set_up(label, "Short", vimo_ui::qt::text_font(TextStyle::Body, 14), Qt::AlignLeft | Qt::AlignTop);
  ASSERT_GT(label.heightForWidth(600), 0);
  ASSERT_GT(label.sizeHint().width(), 0);

  auto fresh = [&](QLabel& reference) {
    set_up(reference, label.text(), label.font(), label.alignment());
    reference.setMinimumSize(label.minimumSize());
    reference.setMaximumSize(label.maximumSize());
  };
  // setText is not virtual: the label must still see the new text.
  label.setText("A much longer text that wraps onto several lines in a narrow column of a card");
  {
    QLabel reference;
    fresh(reference);
    expect_same_answers(reference, label, "new text");
  }
  label.setFont(vimo_ui::qt::text_font(TextStyle::Heading, 28));
  {
    QLabel reference;
    fresh(reference);
    expect_same_answers(reference, label, "new font");
  }
  label.setMaximumWidth(150);
  label.setMinimumHeight(90);
  {
    QLabel reference;
    fresh(reference);
    expect_same_answers(reference, label, "limits");
  }
}

}  // namespace
