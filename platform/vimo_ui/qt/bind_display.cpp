// The bindings of the kinds that only show something: banners, texts,
// progress bars, page previews, icons and images.
#include <algorithm>
#include <optional>

#include "vimo_ui/qt/binding.h"
#include "vimo_ui/qt/parts.h"
#include "vimo_ui/qt/style.h"
#include "vimo_ui/qt/views.h"

namespace vimo_ui::qt {

namespace {

// A banner's tone is part of its shape, because the surface look is picked from the tone only in
// create; a banner whose tone changes gets a new node rather than a restyled one.
struct BannerBinding {
  using Data = Banner;
  struct Mounted : Node {
    QLabel* title = nullptr;
    QLabel* message = nullptr;
  };
  static std::string shape(const Banner& b) { return std::string(tone_name(b.tone)); }
  static void create(Mounted& n, const Banner& b, QWidget* parent, const InputSink&) {
    // Any tone other than Success or Warning falls through to the Error look.
    auto* frame = new Surface(b.tone == Tone::Success   ? Surface::Look::Success
                              : b.tone == Tone::Warning ? Surface::Look::Warning
                                                        : Surface::Look::Error,
                              parent);
    auto* l = bare_column(frame);
    l->setContentsMargins(20, 12, 16, 12);
    l->setSpacing(4);
    n.title = wrapped_label(frame);
    set_label_style(n.title, TextStyle::Heading, 15);
    n.message = wrapped_label(frame);
    set_label_style(n.message, TextStyle::Body, 14);
    l->addWidget(n.title);
    l->addWidget(n.message);
    n.widget = frame;
  }
  static void apply(Mounted& n, const Banner& b) {
    set_text(n.title, qs(b.title));
    // An absent message is shown as an empty string.
    set_text(n.message, b.message ? qs(*b.message) : QString());
    // An absent message and an empty one both hide the message label, so the title alone sets the
    // banner's height.
    n.message->setVisible(b.message.has_value() && !b.message->empty());
    // Only the title becomes the accessible name; the message is left out of it.
    n.widget->setAccessibleName(qs(b.title));
  }
};

struct TextBinding {
  using Data = Text;
  struct Mounted : Node {
    QLabel* label = nullptr;
  };
  // Texts take the width a row has to spare and wrap within it.
  static constexpr bool grows_h = true;
  static void create(Mounted& n, const Text&, QWidget* parent, const InputSink&) {
    n.label = wrapped_label(parent);
    n.widget = n.label;
  }
  static void apply(Mounted& n, const Text& t) {
    set_text(n.label, qs(t.text));
    set_label_style(n.label, t.style, t.size_px);
  }
};

struct ProgressBarBinding {
  using Data = ProgressBar;
  struct Mounted : Node {
    ProgressView* bar = nullptr;
  };
  static void create(Mounted& n, const ProgressBar&, QWidget* parent, const InputSink&) {
    n.bar = new ProgressView(parent);
    n.widget = n.bar;
  }
  static void apply(Mounted& n, const ProgressBar& p) {
    // The value may run past 1 (a job reporting 150 %); the bar shows it full.
    n.bar->set_fraction(p.value);
    const QString name = qs(p.label);
    // The name is compared first, so a reapply with the same label leaves the widget untouched.
    if (n.bar->accessibleName() != name) n.bar->setAccessibleName(name);
  }
};

struct PagePreviewBinding {
  using Data = PagePreview;
  struct Mounted : Node {
    PagePreviewView* page = nullptr;
  };
  static constexpr Qt::Alignment in_column = Qt::AlignLeft;
  static void create(Mounted& n, const PagePreview&, QWidget* parent, const InputSink&) {
    n.page = new PagePreviewView(parent);
    n.widget = n.page;
  }
  static void apply(Mounted& n, const PagePreview& p) {
    // The page count is raised to at least 1, so a preview with count 0 is drawn as one page.
    n.page->set_page(qs(p.label), p.shown_page(), std::max<std::uint32_t>(p.count, 1));
  }
};

struct IconBinding {
  using Data = IconWidget;
  struct Mounted : Node {
    QLabel* label = nullptr;
    // Role, side and ink record what was last drawn. The role starts empty, so the first apply
    // always draws.
    std::optional<IconRole> role;
    int side = 0;
    QColor ink;
  };
  static constexpr Qt::Alignment in_column = Qt::AlignLeft;
  static void create(Mounted& n, const IconWidget&, QWidget* parent, const InputSink&) {
    n.label = new QLabel(parent);
    n.label->setAlignment(Qt::AlignCenter);
    n.widget = n.label;
  }
  static void apply(Mounted& n, const IconWidget& i) {
    // The size is kept in 1..512 px: a size of 0 draws at 1 px, and 1000 draws at 512.
    const int side = std::clamp(i.size_px, 1, 512);
    // The ink counts too: a change of colour scheme draws the icon again.
    if (n.role == i.role && n.side == side && n.ink == colors().text) return;
    n.role = i.role;
    n.side = side;
    n.ink = colors().text;
    // The pixmap is made for the label's device pixel ratio, at the side in logical pixels.
    n.label->setPixmap(icon_pixmap(i.role, side, n.ink, n.label->devicePixelRatioF()));
    // The label is fixed to a square of the icon's side, so the layout gives it no more or less
    // room.
    n.label->setFixedSize(side, side);
    n.label->setAccessibleName(qs(icon_role_name(i.role)));
  }
};

struct ImageBinding {
  using Data = Image;
  struct Mounted : Node {
    ImageView* image = nullptr;
    // Pixels, width and height are copies of the image last shown, kept so an unchanged image is
    // not converted again.
    Pixels pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  static void create(Mounted& n, const Image&, QWidget* parent, const InputSink&) {
    n.image = new ImageView(parent);
    n.widget = n.image;
  }
  static void apply(Mounted& n, const Image& i) {
    const QString name = qs(i.label);
    if (n.image->accessibleName() != name) n.image->setAccessibleName(name);
    // The accessible name is updated before this early return, so a new label still applies when
    // the pixels are the same.
    if (i.rgba == n.pixels && i.width == n.width && i.height == n.height) return;
    n.pixels = i.rgba;
    n.width = i.width;
    n.height = i.height;
    n.image->set_image(image_over(i.rgba, i.width, i.height));
  }
};

}  // namespace

// Each entry is built at compile time by bind. binding_for returns the entry for its kind.
constinit const Binding banner_binding = bind<BannerBinding>();
constinit const Binding text_binding = bind<TextBinding>();
constinit const Binding progress_bar_binding = bind<ProgressBarBinding>();
constinit const Binding page_preview_binding = bind<PagePreviewBinding>();
constinit const Binding icon_binding = bind<IconBinding>();
constinit const Binding image_binding = bind<ImageBinding>();

}  // namespace vimo_ui::qt
