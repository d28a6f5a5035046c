#include "cli/run_session.h"
#include "cli/run_progress.h"

#include "fonts/font_catalogue.h"
#include "fonts/font_family.h"
#include "fonts/font_folders.h"

#include <QDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#if defined(Q_OS_WIN)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace korvel::cli {

namespace {

// The command line's settings do not change during a run. The fonts are listed on first need.
class FixedSettings : public SettingsSource {
public:
    FixedSettings(JobSettings settings, ProgramLocation location, RefuseFn refuse)
        : settings_(std::move(settings)), location_(std::move(location)),
          refuse_(std::move(refuse)) {}
    JobSettings job_settings() override { return settings_; }
    FileStart file_start(const FileTask& task) override {
        return {settings_, task.start, refuse_ ? refuse_(task) : QString()};
    }
    FontChoices font_choices_all() override {
        std::call_once(scanned_,
                       [this] { fonts_ = scan_fonts_dir(system_font_folders(location_)).all; });
        return fonts_;
    }

private:
    JobSettings settings_;
    ProgramLocation location_;
    RefuseFn refuse_;
    std::once_flag scanned_;
    FontChoices fonts_;
};

// Ctrl-C, SIGTERM and a closed terminal (SIGHUP) set the stop request directly, so that a worker
// whose ffmpeg got the same signal sees a stop rather than a failure.
Flag* stop_request = nullptr;

extern "C" void on_stop_signal(int) {
    if (stop_request)
        stop_request->set();
}

// Redraws the live block of bars in place; lines for good go above it, errors to standard error.
class Screen {
public:
    Screen(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    void show(const QString& lines, const QString& errors, const QString& block) {
        if (lines.isEmpty() && errors.isEmpty() && block == shown_)
            return;
        if (shown_lines_ > 0)
            out_ << u"\x1b[%1F\x1b[J"_s.arg(shown_lines_);
        out_ << lines;
        out_.flush();
        err_ << errors;
        err_.flush();
        out_ << block;
        out_.flush();
        shown_ = block;
        shown_lines_ = static_cast<int>(block.count(u'\n'));
    }

private:
    QTextStream& out_;
    QTextStream& err_;
    QString shown_;
    int shown_lines_ = 0;
};

// The signals that ask a run to stop.
constexpr int stop_signals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

// Routes the stop signals to the stop request while it lives.
class StopOnSignals {
public:
    explicit StopOnSignals(Flag& stop) {
        stop_request = &stop;
        for (const int signal : stop_signals)
            std::signal(signal, on_stop_signal);
    }
    ~StopOnSignals() {
        for (const int signal : stop_signals)
            std::signal(signal, SIG_DFL);
        stop_request = nullptr;
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
};

// Turns the controller's messages into the terminal's lines and the run's exit code.
class RunMonitor {
public:
    RunMonitor(Context& context, bool interactive,
               std::function<void(const ProgressMessage&)> on_message)
        : progress_(interactive), screen_(context.out, context.err),
          on_message_(std::move(on_message)) {}

    // Shows the messages that have come, waiting up to 200 ms for one while the run goes on;
    // gives whether the run is over. Every message is posted before the controller stops being
    // busy, and the run's end is its last one: either way nothing more will come. Warnings are
    // printed as they come; no one needs to dismiss them here.
    bool update(MessageQueue& queue, bool finished) {
        QString lines;
        QString errors;
        for (auto message = queue.take_for(finished || ended_ ? 0 : 200); message;
             message = queue.try_take())
            handle(*message, lines, errors);
        const bool over = finished || ended_;
        screen_.show(lines, errors, over ? QString() : progress_.block(RunProgress::Clock::now()));
        return over;
    }

    int exit_code() const { return exit_code_; }
    const RunTally& tally() const { return progress_.tally(); }

private:
    void handle(const ProgressMessage& message, QString& lines, QString& errors) {
        lines += progress_.handle(message, RunProgress::Clock::now());
        if (const auto* warning = std::get_if<FileWarning>(&message)) {
            errors += u"警告："_s + warning->text + u'\n';
        } else if (const auto* error = std::get_if<RunError>(&message)) {
            errors += (error->text.isEmpty() ? u"处理失败"_s : error->text) + u'\n';
            exit_code_ = EXIT_FAILED;
        } else if (std::holds_alternative<RunFailed>(message)) {
            // The run's summary: what was done, what failed and why, what never started.
            errors += progress_.tally().summary_text();
            exit_code_ = EXIT_FAILED;
        } else if (std::holds_alternative<RunCanceled>(message)) {
            exit_code_ = 130;
        }
        if (on_message_)
            on_message_(message);
        ended_ = ended_ || ends_run(message);
    }

    RunProgress progress_;
    Screen screen_;
    std::function<void(const ProgressMessage&)> on_message_;
    int exit_code_ = EXIT_OK;
    bool ended_ = false;
};

// How long the files under way may take to end once the user stops the run. Their encoders are
// killed within a second; a file still under way after this is held in a read that does not come
// back (a font scan that met a FIFO put into a font folder after the program looked), and the
// stop does not wait for it.
constexpr std::chrono::seconds STOP_WAIT{3};

// Everything the workers of a run use, kept together so that it can outlive workers that do not
// end.
struct RunState {
    RunState(Context& context, const JobSettings& job, RefuseFn refuse,
             std::function<void(const ProgressMessage&)> on_message)
        : source(job, context.location, std::move(refuse)),
          monitor(context, isatty(fileno(stdout)) != 0, std::move(on_message)) {}
    FixedSettings source;
    MessageQueue queue;
    Flag stop;
    RunMonitor monitor;
    std::unique_ptr<BatchController> controller; // last: its workers use the rest
};

BatchServices run_services(const ToolPair& tools, SettingsSource& settings, MessageQueue& queue,
                           Flag& stop) {
    BatchServices services;
    services.environment.tools = tools;
    services.environment.temp_dir = QDir::tempPath();
    services.environment.family_name = font_family_name;
    services.settings = &settings;
    services.queue = &queue;
    services.stop = &stop;
    return services;
}

} // namespace

RunEnd run_to_end(Context& context, const JobSettings& job, const RunInputs& inputs,
                  RefuseFn refuse, const std::function<void(const ProgressMessage&)>& on_message) {
    const ToolPair tools = find_ffmpeg(system_tool_search(context.location));
    auto state = std::make_unique<RunState>(context, job, std::move(refuse), on_message);
    bool left_behind = false;
    {
        const StopOnSignals stop_on_signals(state->stop);
        BatchServices services = run_services(tools, state->source, state->queue, state->stop);
        state->controller = std::make_unique<BatchController>(std::move(services));
        BatchController& controller = *state->controller;
        controller.start(inputs);
        std::optional<std::chrono::steady_clock::time_point> stop_seen;
        bool over = false;
        while (!over && !left_behind) {
            over = state->monitor.update(state->queue, !controller.busy());
            if (over || !state->stop.is_set())
                continue;
            const auto now = std::chrono::steady_clock::now();
            stop_seen = stop_seen.value_or(now);
            left_behind = now - *stop_seen >= STOP_WAIT;
        }
        if (!left_behind)
            controller.wait();
    }
    RunEnd end{left_behind ? 130 : state->monitor.exit_code(),
               state->monitor.tally().summary_line()};
    // The workers that did not end still use the run's state: it stays for the rest of the
    // process, which ends with them.
    if (left_behind)
        static_cast<void>(state.release());
    return end;
}

QString refusal_text(const RunRefused& refused) {
    QString text = QString::fromUtf8(refused.what());
    if (dynamic_cast<const SharedOutputFolder*>(&refused))
        text += u"\n如确认要使用这个文件夹，请加 --set output_folder_shared=1。"_s;
    return text;
}

} // namespace korvel::cli
