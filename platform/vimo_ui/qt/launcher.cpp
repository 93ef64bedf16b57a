// The launcher: command line, application object, window, and the two
// offscreen tools (--screenshot and --describe).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include "vimo_ui/kinds.h"
#include "vimo_ui/launch.h"
#include "vimo_ui/qt/automation_bus.h"
#include "vimo_ui/qt/automation_client.h"
#include "vimo_ui/qt/color_scheme.h"
#include "vimo_ui/qt/host.h"
#include "vimo_ui/qt/parts.h"
#include "vimo_ui/qt/style.h"

namespace vimo_ui::launch {

namespace {

// The client's request: one action of a running instance.
struct Invocation {
  std::string resource_id;
  std::string action;
  std::optional<std::string> arguments_json;
};

struct Options {
  std::optional<std::string> fixture;
  std::optional<std::string> screenshot;
  bool describe = false;
  std::optional<double> settle;
  std::optional<qt::ColorScheme> color_scheme;
  bool help = false;
  bool list_actions = false;
  std::optional<Invocation> invoke;
  std::optional<std::string> activate_action;
};

// How long the loop must have been quiet before a settled capture.
constexpr auto quiet_period = std::chrono::milliseconds(200);

void print_usage(std::FILE* out, std::string_view program) {
  std::fprintf(out,
               "Usage: %.*s [--fixture NAME] [--screenshot FILE.png | --describe] [--settle SECONDS]\n"
               "         [--color-scheme light|dark]\n"
               "       %.*s --list-actions | --invoke RESOURCE ACTION [ARGUMENTS_JSON] | --activate-action NAME\n"
               "\n"
               "Opens the application window, or shows the one already open.\n"
               "\n"
               "  --fixture NAME        start in the named preview state instead of the live one\n"
               "  --screenshot FILE.png render the window offscreen at its launch size, write it\n"
               "                        as a PNG image and exit\n"
               "  --describe            print the current screen's widget tree as JSON and exit\n"
               "                        (offscreen, no display needed)\n"
               "  --settle SECONDS      with --screenshot or --describe: first let the program work\n"
               "                        until it has nothing outstanding and has been quiet for\n"
               "                        200 ms, for at most SECONDS; without it the first frame\n"
               "                        is captured\n"
               "  --list-actions        list the actions the running instance offers, one per line:\n"
               "                        resource, action, description\n"
               "  --invoke RESOURCE ACTION [ARGUMENTS_JSON]\n"
               "                        invoke one action of the running instance and print its\n"
               "                        answer; exits 0 when it was handled\n"
               "  --activate-action NAME\n"
               "                        run one of the program's own actions (open-queue, ...) and\n"
               "                        show its window, starting the program when none runs\n"
               "  --color-scheme light|dark\n"
               "                        use these colours instead of following the desktop's\n"
               "                        light or dark preference\n"
               "  --help                show this help and exit\n",
               static_cast<int>(program.size()), program.data(), static_cast<int>(program.size()), program.data());
}

// nullopt: a usage error, already reported.
std::optional<Options> parse(int argc, char** argv, std::string_view program) {
  Options o;
  auto fail = [&](const std::string& what) -> std::optional<Options> {
    std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help'.\n", static_cast<int>(program.size()), program.data(),
                 what.c_str(), static_cast<int>(program.size()), program.data());
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inline_value;
    if (arg.starts_with("--")) {
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--describe" && !inline_value) {
      o.describe = true;
    } else if (arg == "--list-actions" && !inline_value) {
      o.list_actions = true;
    } else if (arg == "--invoke" && !inline_value) {
      if (i + 2 >= argc) return fail("--invoke needs a resource and an action");
      Invocation request{argv[i + 1], argv[i + 2], std::nullopt};
      i += 2;
      if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) request.arguments_json = argv[++i];
      o.invoke = std::move(request);
    } else if (arg == "--activate-action") {
      o.activate_action = value();
      if (!o.activate_action) return fail("--activate-action needs an action name");
    } else if (arg == "--fixture") {
      o.fixture = value();
      if (!o.fixture) return fail("--fixture needs a name");
    } else if (arg == "--screenshot") {
      o.screenshot = value();
      if (!o.screenshot || o.screenshot->empty()) return fail("--screenshot needs a file name");
    } else if (arg == "--settle") {
      const auto v = value();
      if (!v) return fail("--settle needs a number of seconds");
      char* end = nullptr;
      const double seconds = std::strtod(v->c_str(), &end);
      if (v->empty() || *end != '\0' || !(seconds >= 0) || seconds > 86400)
        return fail("--settle needs a number of seconds, not '" + *v + "'");
      o.settle = seconds;
    } else if (arg == "--color-scheme") {
      const auto v = value();
      if (v == "light")
        o.color_scheme = qt::ColorScheme::Light;
      else if (v == "dark")
        o.color_scheme = qt::ColorScheme::Dark;
      else
        return fail("--color-scheme needs 'light' or 'dark'");
    } else {
      return fail("unknown option '" + std::string(argv[i]) + "'");
    }
  }
  if (o.screenshot && o.describe) return fail("--screenshot and --describe cannot be combined");
  const int clients = int{o.list_actions} + int{o.invoke.has_value()} + int{o.activate_action.has_value()};
  if (clients > 1) return fail("--list-actions, --invoke and --activate-action cannot be combined");
  if (clients == 1 && (o.fixture || o.screenshot || o.describe || o.settle))
    return fail(
        "--list-actions, --invoke and --activate-action talk to the program on the bus and take no other option");
  if (o.settle && !o.screenshot && !o.describe) return fail("--settle applies to --screenshot and --describe only");
  return o;
}

// Runs the loop until the root has nothing outstanding and no wake arrived
// for the quiet period, or the time is up.
void settle(qt::EventLoopHost& host, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const auto limit =
      start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(10);
  auto check = [&] {
    const auto now = std::chrono::steady_clock::now();
    const auto last = std::max(start, host.last_wake());
    const bool quiet = now - last >= quiet_period && !host.scheduled();
    const bool idle = !host.root() || !host.root()->needs_idle_sync();
    if (now >= limit || (quiet && idle)) loop.quit();
  };
  tick.callOnTimeout(&loop, check);
  tick.start();
  loop.exec();
}

// SIGTERM and SIGINT close the window through the loop, as the close
// button would, instead of killing the process mid-update.
int signal_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(signal_pipe[1], &byte, 1);
}

// Caught from before the root is built (its workers may already run); a
// signal that comes before the window exists waits in the pipe.
void catch_stop_signals() {
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void close_on_stop_signals(QWidget* window) {
  if (signal_pipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
    char buffer[16];
    while (::read(signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (!window->close()) return;  // the program said no
    QCoreApplication::quit();
  });
}

// Workers are detached and never joined, and one may be inside Qt, the
// print or scan libraries or an image codec right now. Running static
// destructors (or the application object's) would free what they use
// under them, which crashed the program at exit in some runs. So the process
// ends here, with nothing torn down: only the output is flushed.
[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::quick_exit(status);
}

void flush_events() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Asks the instance that owns the name to show its window, then ends this one.
[[noreturn]] void show_running_instance(QDBusConnection bus, const QString& app_id, std::string_view program) {
  const QString problem = qt::activate_published(bus, app_id);
  if (problem.isEmpty()) end_process(0);
  std::fprintf(stderr, "%.*s: already running, but the running instance did not answer: %s\n",
               static_cast<int>(program.size()), program.data(), qPrintable(problem));
  end_process(1);
}

// A requested name goes to the terminal as printable ASCII only: it came
// from the command line and may carry control sequences.
std::string printable(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}

void warn_unknown_fixture(const LaunchRecord& record, const std::string& name, std::string_view program) {
  if (std::find(record.fixture_names.begin(), record.fixture_names.end(), name) != record.fixture_names.end()) return;
  std::string known;
  for (const auto& n : record.fixture_names) known += (known.empty() ? "" : ", ") + n;
  std::fprintf(stderr, "%.*s: no fixture named '%s'; showing the default state (fixtures: %s)\n",
               static_cast<int>(program.size()), program.data(), printable(name).c_str(), known.c_str());
}

// The application's icon: the desktop's icon theme may restyle it; the
// program carries its own copy (a resource named after the application id)
// for a desktop where it is not installed.
QIcon application_icon(const QString& app_id) {
  const QString own = QStringLiteral(":/icons/%1.svg").arg(app_id);
  return QIcon::fromTheme(app_id, QFile::exists(own) ? QIcon(own) : QIcon());
}

// The design's size is in logical pixels; with a scale factor (or a small
// screen) it could ask for more than the screen has. The size is the
// window's inside: room is left for the window manager's frame (its title
// bar and borders), which is not known before the window is shown.
QSize fit_to_screen(QSize wanted) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return wanted;
  const QSize room = screen->availableGeometry().size() - qt::typical_frame;
  if (room.isEmpty()) return wanted;
  return wanted.boundedTo(room);
}

QString window_title(const LaunchRecord& record) {
  if (record.title) return QString::fromStdString(*record.title);
  QString name = QString::fromStdString(record.app_id).section('.', -1);
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

}  // namespace

int run_or_exit(LaunchRecord record, int argc, char** argv) {
  const std::string_view program = argc > 0 && argv[0] ? std::string_view(argv[0]) : std::string_view("program");
  const std::string_view short_name =
      program.substr(program.rfind('/') == std::string_view::npos ? 0 : program.rfind('/') + 1);
  const auto options = parse(argc, argv, short_name);
  if (!options) return 2;
  if (options->help) {
    print_usage(stdout, short_name);
    return 0;
  }
  if (options->list_actions || options->invoke || options->activate_action) {
    // A client only: no window, no name of its own.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QCoreApplication app(qt_argc, qt_argv);
    const std::string name(short_name);
    if (options->list_actions) return qt::list_actions(record.app_id, name);
    if (options->activate_action) return qt::activate_action(record.app_id, name, *options->activate_action);
    return qt::invoke_action(record.app_id, name, options->invoke->resource_id, options->invoke->action,
                             options->invoke->arguments_json);
  }
  const bool offscreen = options->screenshot || options->describe;
  // The tools render without a display, whatever the environment says.
  if (offscreen)
    qputenv("QT_QPA_PLATFORM", "offscreen");
  else
    catch_stop_signals();

  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  const QString app_id = QString::fromStdString(record.app_id);
  const QStringList parts = app_id.split('.', Qt::SkipEmptyParts);
  if (!parts.isEmpty()) QCoreApplication::setApplicationName(parts.last());
  if (parts.size() > 1) {
    QStringList domain = parts.mid(0, parts.size() - 1);
    std::reverse(domain.begin(), domain.end());
    QCoreApplication::setOrganizationDomain(domain.join('.'));
  }
  QGuiApplication::setDesktopFileName(app_id);
  QGuiApplication::setApplicationDisplayName(window_title(record));
  QGuiApplication::setWindowIcon(application_icon(app_id));
  qt::apply_look(app, options->color_scheme.value_or(qt::platform_color_scheme()));

  // One window per program: a second start shows the first one's window
  // instead. The offscreen tools neither take the name nor ask its owner.
  QDBusConnection bus = offscreen ? QDBusConnection(QString()) : QDBusConnection::sessionBus();
  const bool publishing = bus.isConnected();
  if (publishing && qt::is_published(bus, app_id)) show_running_instance(bus, app_id, short_name);

  LaunchContext ctx;
  ctx.fixture = options->fixture;
  if (ctx.fixture && record.preview) warn_unknown_fixture(record, *ctx.fixture, short_name);
  qt::EventLoopHost host(record.may_close);

  // Follows the desktop's light or dark preference, live, unless the
  // command line chose the colours. Off the bus (the offscreen tools) the
  // platform's palette decides.
  std::unique_ptr<qt::ColorSchemeFollower> follower;
  if (!options->color_scheme) {
    follower = std::make_unique<qt::ColorSchemeFollower>(bus, qt::color_scheme(), [&host](qt::ColorScheme scheme) {
      qt::set_color_scheme(scheme);
      host.schedule();
    });
    follower->read_now();
  }

  WidgetPtr root;
  if (ctx.fixture && record.preview) {
    root = record.preview(ctx).root;
  } else if (record.live) {
    root = record.live();
  }
  if (!root) {
    std::fprintf(stderr, "%.*s: no root widget to show\n", static_cast<int>(short_name.size()), short_name.data());
    end_process(1);
  }
  const WindowSize size = record.window_size ? record.window_size(ctx) : WindowSize{1280, 800};
  QSize window_size(static_cast<int>(std::clamp<std::uint32_t>(size.width, 1, 16384)),
                    static_cast<int>(std::clamp<std::uint32_t>(size.height, 1, 16384)));
  // Offscreen captures keep the design's size whatever screen runs them.
  if (!offscreen) window_size = fit_to_screen(window_size);
  const int width = window_size.width();
  const int height = window_size.height();

  host.set_root(std::move(root));
  QWidget* window = host.window();
  window->setWindowTitle(window_title(record));
  window->resize(width, height);
  if (!record.resizable || offscreen) window->setFixedSize(width, height);

  if (offscreen) {
    window->show();
    flush_events();
    if (options->settle) settle(host, *options->settle);
    flush_events();
    if (options->describe) {
      const std::string json = describe_json(*host.root());
      std::fwrite(json.data(), 1, json.size(), stdout);
      std::fputc('\n', stdout);
      end_process(std::fflush(stdout) == 0 ? 0 : 1);
    }
    const QPixmap shot = window->grab();
    if (!shot.save(QString::fromStdString(*options->screenshot), "PNG")) {
      std::fprintf(stderr, "%.*s: cannot write %s\n", static_cast<int>(short_name.size()), short_name.data(),
                   options->screenshot->c_str());
      end_process(1);
    }
    end_process(0);
  }

  qt::AutomationObject automation(host);
  if (publishing && qt::publish(bus, app_id, automation) == qt::Publication::Taken) {
    // Another start won the name between the check and now.
    show_running_instance(bus, app_id, short_name);
  }

  auto* quit = new QShortcut(QKeySequence::Quit, window);
  QObject::connect(quit, &QShortcut::activated, window, [window] { window->close(); });
  close_on_stop_signals(window);
  if (record.fullscreen)
    window->showFullScreen();
  else if (record.show_on_start)
    window->show();
  end_process(app.exec());
}

}  // namespace vimo_ui::launch
