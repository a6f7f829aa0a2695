// Start-up to the first show of the window, beside a bare Qt window of the same size started by the same
// program, alternately, each in a fresh process: the time from starting the process until its window's
// first paint has been flushed (and, before it, until the window system first exposed it), with the
// interface thread's processor time until then and the resident memory at that moment, in a data folder
// with 500 history entries. Both run on one platform: QT_QPA_PLATFORM when set; else a display of their own under a window
// manager when Xvfb and openbox are installed (Debian packages xvfb, openbox), as a desktop has one;
// else offscreen, where the bare window needs no display connection and the ratio comes out higher.
// Goals: start-up within 1.3 times the bare window, resident memory within 1.5 times.
//
//   startup_bench [--runs N] [--phases]     --phases: where the window's start-up time goes
//   startup_bench --child real|bare [FILE]  one child run; with FILE, saves what its first show drew
//
// Beside them it times a floor: a plain window that draws the first page's texts, each in its widget's font
// and place, with no widgets, style or layout. What the window costs beyond that floor is the widgets'
// own; the floor's cost beyond the bare window is what showing those texts at all costs.
#include <signal.h>
#include <time.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextDocumentFragment>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop_entry.h"
#include "app/paths.h"
#include "history_folder.h"
#include "ui/window/main_window.h"

extern char** environ;

namespace pexlo::bench::startup {

constexpr int kWidth = 1360;
constexpr int kHeight = 840;

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// When the window system first tells a window that it is on screen (mapped, under X).
class FirstExpose : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && at_ == 0 && watched->isWindowType()) at_ = now_ms();
        return false;
    }
    double at() const { return at_; }

  private:
    double at_ = 0;
};

// Calls done() once the window's first paint has been flushed: the paint event starts it, and a zero
// timer runs after the repaint that holds it has finished.
class FirstPaint : public QObject {
  public:
    FirstPaint(QWidget& window, std::function<void()> done) : window_(window), done_(std::move(done)) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            painting_ = now_ms();
            QTimer::singleShot(0, this, [this] { done_(); });
        }
        return false;
    }
    double painting() const { return painting_; }

  private:
    QWidget& window_;
    std::function<void()> done_;
    bool seen_ = false;
    double painting_ = 0;
};

// With PEXLO_BENCH_EVENTS set, the window's child prints where its interface thread's time went until the
// first show, by event and receiver class, each event's own time without the events it sent.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!timing_ || QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
        // Named first: the event may delete its receiver.
        const std::string key = std::to_string(static_cast<int>(event->type())) + " " +
                                receiver->metaObject()->className();
        const double start = thread_cpu_ms();
        const double inner_before = inner_;
        inner_ = 0;
        const bool handled = QApplication::notify(receiver, event);
        const double spent = thread_cpu_ms() - start;
        own_[key] += spent - inner_;
        ++count_[key];
        inner_ = inner_before + spent;
        return handled;
    }
    void start_timing() { timing_ = true; }
    void print_timing() const {
        std::vector<std::pair<double, std::string>> sorted;
        double total = 0;
        for (const auto& [key, ms] : own_) {
            sorted.emplace_back(ms, key);
            total += ms;
        }
        std::sort(sorted.rbegin(), sorted.rend());
        std::fprintf(stderr, "events: %.2f ms of the interface thread's time in all\n", total);
        for (std::size_t i = 0; i < std::min<std::size_t>(sorted.size(), 25); ++i)
            std::fprintf(stderr, "  %7.2f ms %5d  event %s\n", sorted[i].first, count_.at(sorted[i].second),
                         sorted[i].second.c_str());
    }

  private:
    bool timing_ = false;
    double inner_ = 0;
    std::map<std::string, double> own_;
    std::map<std::string, int> count_;
};

enum class Kind { Real, Bare, Ink };

const char* kind_name(Kind kind) {
    return kind == Kind::Real ? "real" : kind == Kind::Bare ? "bare" : "ink";
}

// One text of the first page as its widget draws it, in window coordinates.
struct Ink {
    QRect rect;
    QFont font;
    int flags = 0;
    QString text;
};

// Writes the texts the window's first show draws: one per line, fields tab-separated, the text last with
// its line breaks escaped.
void write_inks(QWidget& window, const char* file) {
    std::ofstream out(file);
    const QRect visible(QPoint(0, 0), window.size());
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) continue;
        QString text;
        int flags = Qt::AlignCenter;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
                text = QTextDocumentFragment::fromHtml(text).toPlainText();
            flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        }
        const QRect rect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        if (text.isEmpty() || !visible.intersects(rect)) continue;
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        out << rect.x() << '\t' << rect.y() << '\t' << rect.width() << '\t' << rect.height() << '\t'
            << widget->font().toString().toStdString() << '\t' << flags << '\t' << text.toStdString() << '\n';
    }
}

std::vector<Ink> read_inks(const char* file) {
    std::vector<Ink> inks;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const QStringList fields = QString::fromStdString(line).split(QLatin1Char('\t'));
        if (fields.size() < 7) continue;
        Ink ink;
        ink.rect = QRect(fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].toInt());
        ink.font.fromString(fields[4]);
        ink.flags = fields[5].toInt();
        QString text = fields.mid(6).join(QLatin1Char('\t'));
        QString unescaped;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
                unescaped += text[++i] == QLatin1Char('n') ? QLatin1Char('\n') : text[i];
            } else {
                unescaped += text[i];
            }
        }
        ink.text = unescaped;
        inks.push_back(std::move(ink));
    }
    return inks;
}

class InkWindow : public QWidget {
  public:
    explicit InkWindow(std::vector<Ink> inks) : inks_(std::move(inks)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const Ink& ink : inks_) {
            painter.setFont(ink.font);
            painter.drawText(ink.rect, ink.flags, ink.text);
        }
    }

  private:
    std::vector<Ink> inks_;
};

// One child run: prints "shown <monotonic ms> <mapped monotonic ms> <rss KiB> <interface thread cpu ms>"
// and the phases, then ends at once.
int child(Kind kind, const char* file, int argc, char** argv) {
    const bool real = kind == Kind::Real;
    const bool collect = real && file != nullptr && std::strstr(file, ".inks") != nullptr;
    const char* grab_file = collect ? nullptr : file;
    std::vector<std::pair<const char*, double>> marks{{"main", now_ms()}};
    if (real) {
        try {
            app::prepare_data_folder();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        marks.emplace_back("data folder", now_ms());
    }
    TimedApplication application(argc, argv);
    if (real && qEnvironmentVariableIsSet("PEXLO_BENCH_EVENTS")) application.start_timing();
    marks.emplace_back("QApplication", now_ms());
    FirstExpose first_expose;
    application.installEventFilter(&first_expose);
    std::unique_ptr<QWidget> window;
    if (real) {
        app::configure_application();
        marks.emplace_back("name, icon, font", now_ms());
        auto ui = std::make_unique<ui::VorquilUi>();
        ui->set_message_box_runner([](QMessageBox&) { return static_cast<int>(QMessageBox::Ok); });
        window = std::move(ui);
        marks.emplace_back("window built", now_ms());
    } else if (kind == Kind::Ink) {
        window = std::make_unique<InkWindow>(read_inks(file));
        window->setWindowTitle(QStringLiteral("ink"));
    } else {
        window = std::make_unique<QWidget>();
    }
    window->resize(kWidth, kHeight);
    FirstPaint first_paint(*window, [&] {
        const double shown = now_ms();
        const double cpu = thread_cpu_ms();
        const long rss = rss_kib();
        marks.emplace_back("first paint", first_paint.painting());
        marks.emplace_back("painted", shown);
        std::printf("shown %.3f %.3f %ld %.3f\n", shown, first_expose.at(), rss, cpu);
        for (std::size_t i = 1; i < marks.size(); ++i) {
            std::printf("phase %s\t%.3f\n", marks[i].first, marks[i].second - marks[i - 1].second);
        }
        std::fflush(stdout);
        if (grab_file != nullptr) window->grab().save(QString::fromLocal8Bit(grab_file));
        if (collect) write_inks(*window, file);
        if (real && qEnvironmentVariableIsSet("PEXLO_BENCH_EVENTS")) application.print_timing();
        std::_Exit(0);
    });
    window->show();
    marks.emplace_back("show()", now_ms());
    return QApplication::exec();
}

// Starts a program found on PATH with its output dropped; 0 when it cannot start.
pid_t start_program(const std::vector<std::string>& command) {
    std::vector<char*> args;
    for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A virtual display with a window manager for the children, ended with the benchmark.
class Desktop {
  public:
    bool start() {
        if (!on_path("Xvfb") || !on_path("openbox")) return false;
        for (int number = 90; number < 190; ++number) {
            const std::string digits = std::to_string(number);
            std::string lock = "/tmp/.X";
            lock.append(digits).append("-lock");
            if (std::filesystem::exists(lock)) continue;
            display_ = ":" + digits;
            server_ = start_program({"Xvfb", display_, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
            if (server_ == 0) return false;
            std::string socket = "/tmp/.X11-unix/X";
            socket.append(digits);
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!std::filesystem::exists(socket)) {
                stop();
                continue;
            }
            setenv("DISPLAY", display_.c_str(), 1);
            manager_ = start_program({"openbox"});
            // The manager takes the display within a moment; a window mapped before it would not be managed.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            return manager_ != 0;
        }
        return false;
    }
    void stop() {
        for (pid_t* pid : {&manager_, &server_}) {
            if (*pid == 0) continue;
            kill(*pid, SIGTERM);
            waitpid(*pid, nullptr, 0);
            *pid = 0;
        }
    }
    ~Desktop() { stop(); }

  private:
    std::string display_;
    pid_t server_ = 0;
    pid_t manager_ = 0;
};

struct Run {
    double ms = 0;
    double mapped_ms = 0;
    double cpu_ms = 0;
    double rss_mib = 0;
    std::map<std::string, double> phases;
    std::vector<std::string> phase_order;
};

// Starts this program as a child and reads what it prints.
Run run_child(const char* self, Kind kind, const char* file = nullptr) {
    int out[2];
    if (pipe(out) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::array<char*, 5> args{const_cast<char*>(self), const_cast<char*>("--child"),
                              const_cast<char*>(kind_name(kind)), const_cast<char*>(file), nullptr};
    pid_t pid = 0;
    const double started = now_ms();
    if (posix_spawn(&pid, self, &actions, nullptr, args.data(), environ) != 0) std::exit(2);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    Run run;
    std::istringstream lines(text);
    std::string line;
    bool shown = false;
    while (std::getline(lines, line)) {
        double at = 0;
        double mapped = 0;
        double cpu = 0;
        long rss = 0;
        if (std::sscanf(line.c_str(), "shown %lf %lf %ld %lf", &at, &mapped, &rss, &cpu) == 4) {
            run.ms = at - started;
            run.mapped_ms = mapped - started;
            run.cpu_ms = cpu;
            run.rss_mib = static_cast<double>(rss) / 1024.0;
            shown = true;
        } else if (line.rfind("phase ", 0) == 0) {
            const auto tab = line.find('\t');
            const std::string name = line.substr(6, tab - 6);
            run.phases[name] = std::strtod(line.c_str() + tab + 1, nullptr);
            run.phase_order.push_back(name);
        }
    }
    if (!shown) {
        std::fprintf(stderr, "the %s window's child did not report its first show\n", kind_name(kind));
        std::exit(1);
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int parent(const char* self, int runs, bool phases) {
    // The children find the data folder through LOCALAPPDATA and start in it, as the program does.
    HistoryFolder folder;
    const auto data = app::app_data_dir();
    const auto base = data.parent_path().parent_path();
    setenv("LOCALAPPDATA", base.c_str(), 1);
    Desktop desktop;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const bool own_display = desktop.start();
        setenv("QT_QPA_PLATFORM", own_display ? "xcb" : "offscreen", 1);
        if (own_display) std::printf("a display of its own under openbox\n");
    }

    // The floor's texts come from the window as this display shows it.
    const std::string inks = (std::filesystem::temp_directory_path() /
                              ("startup_bench_" + std::to_string(getpid()) + ".inks")).string();
    run_child(self, Kind::Real, inks.c_str());  // also warms the file cache for all three
    run_child(self, Kind::Bare);
    run_child(self, Kind::Ink, inks.c_str());
    std::vector<Run> real;
    std::vector<Run> bare;
    std::vector<Run> ink;
    for (int i = 0; i < runs; ++i) {
        // Rotating, so that a change in the machine's load falls on all three.
        for (int k = 0; k < 3; ++k) {
            switch ((i + k) % 3) {
                case 0: real.push_back(run_child(self, Kind::Real)); break;
                case 1: bare.push_back(run_child(self, Kind::Bare)); break;
                default: ink.push_back(run_child(self, Kind::Ink, inks.c_str())); break;
            }
        }
    }
    std::filesystem::remove(inks);
    auto column = [](const std::vector<Run>& all, auto field) {
        std::vector<double> values;
        for (const Run& run : all) values.push_back(field(run));
        return median(values);
    };
    const double real_ms = column(real, [](const Run& r) { return r.ms; });
    const double bare_ms = column(bare, [](const Run& r) { return r.ms; });
    const double real_rss = column(real, [](const Run& r) { return r.rss_mib; });
    const double bare_rss = column(bare, [](const Run& r) { return r.rss_mib; });
    std::printf("platform %s, %d runs each, %d x %d, medians\n", std::getenv("QT_QPA_PLATFORM"), runs, kWidth,
                kHeight);
    std::printf("%-28s %10s %10s %8s\n", "", "window", "bare", "ratio");
    const double real_mapped = column(real, [](const Run& r) { return r.mapped_ms; });
    const double bare_mapped = column(bare, [](const Run& r) { return r.mapped_ms; });
    const double real_cpu = column(real, [](const Run& r) { return r.cpu_ms; });
    const double bare_cpu = column(bare, [](const Run& r) { return r.cpu_ms; });
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "start to first map (ms)", real_mapped, bare_mapped,
                real_mapped / bare_mapped);
    std::printf("%-28s %10.1f %10.1f %8.2f   (goal 1.30)\n", "start to first show (ms)", real_ms, bare_ms,
                real_ms / bare_ms);
    // The interface thread's processor time until then: what the machine's load does not change.
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "  its processor time (ms)", real_cpu, bare_cpu,
                real_cpu / bare_cpu);
    std::printf("%-28s %10.1f %10.1f %8.2f   (goal 1.50)\n", "resident memory (MiB)", real_rss, bare_rss,
                real_rss / bare_rss);
    const double ink_ms = column(ink, [](const Run& r) { return r.ms; });
    const double ink_cpu = column(ink, [](const Run& r) { return r.cpu_ms; });
    std::printf("\nthe floor: the first page's texts drawn by a plain window, no widgets\n");
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "start to first show (ms)", ink_ms, bare_ms, ink_ms / bare_ms);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "  its processor time (ms)", ink_cpu, bare_cpu, ink_cpu / bare_cpu);
    std::printf("%-28s %10.2f\n", "the window against the floor", real_ms / ink_ms);
    if (phases) {
        std::printf("\nthe window's start-up, median ms of each phase:\n");
        std::printf("  %-20s %8.1f\n", "process to main", column(real, [&](const Run& r) {
                        return r.ms - std::accumulate(r.phases.begin(), r.phases.end(), 0.0,
                                                      [](double sum, const auto& p) { return sum + p.second; });
                    }));
        for (const std::string& name : real.front().phase_order) {
            std::printf("  %-20s %8.1f\n", name.c_str(), column(real, [&](const Run& r) { return r.phases.at(name); }));
        }
    }
    return 0;
}

}  // namespace pexlo::bench::startup

int main(int argc, char** argv) {
    using namespace pexlo::bench::startup;
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const Kind kind = std::strcmp(argv[2], "real") == 0  ? Kind::Real
                          : std::strcmp(argv[2], "ink") == 0 ? Kind::Ink
                                                             : Kind::Bare;
        int child_argc = 1;
        return child(kind, argc >= 4 ? argv[3] : nullptr, child_argc, argv);
    }
    int runs = 10;
    bool phases = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--phases") == 0) phases = true;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    self[n] = '\0';
    return parent(self, runs, phases);
}
