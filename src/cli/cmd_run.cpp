#include "cli/cli.h"
#include "cli/run_progress.h"
#include "cli/settings_options.h"

#include "batch/controller.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_family.h"
#include "fonts/font_folders.h"
#include "input/input_rules.h"
#include "preview/stamp_placer.h"

#include <QDir>

#include <csignal>
#include <cstdio>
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
    FixedSettings(JobSettings settings, ProgramLocation location)
        : settings_(std::move(settings)), location_(std::move(location)) {}
    JobSettings job_settings() override { return settings_; }
    FontChoices font_choices_all() override {
        std::call_once(scanned_,
                       [this] { fonts_ = scan_fonts_dir(system_font_folders(location_)).all; });
        return fonts_;
    }

private:
    JobSettings settings_;
    ProgramLocation location_;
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
    RunMonitor(Context& context, bool interactive)
        : progress_(interactive), screen_(context.out, context.err) {}

    // Called from the workers. Warnings are printed as they come; no one needs to dismiss them
    // here.
    void warn(const QString& title, const QString& text) {
        std::lock_guard lock(warnings_lock_);
        warnings_ << title + u"："_s + text;
    }

    // Shows the warnings and messages that have come, waiting up to 200 ms for a message while
    // the run goes on; gives whether the run is over. Every message is posted before the
    // controller stops being busy, and done and canceled are its last ones: either way nothing
    // more will come.
    bool update(MessageQueue& queue, bool finished) {
        QString lines;
        QString errors;
        for (auto message = queue.take_for(finished || ended_ ? 0 : 200); message;
             message = queue.try_take())
            handle(*message, lines, errors);
        // A worker warns before it posts the messages of its file, so the warnings are taken
        // after the messages: a warning whose file ended the run is never left behind.
        errors.prepend(take_warnings());
        const bool over = finished || ended_;
        screen_.show(lines, errors, over ? QString() : progress_.block(RunProgress::Clock::now()));
        return over;
    }

    int exit_code() const { return exit_code_; }
    const RunTally& tally() const { return progress_.tally(); }

private:
    QString take_warnings() {
        std::lock_guard lock(warnings_lock_);
        QString errors;
        for (const QString& warning : warnings_)
            errors += warning + u'\n';
        warnings_.clear();
        return errors;
    }

    void handle(const ProgressMessage& message, QString& lines, QString& errors) {
        lines += progress_.handle(message, RunProgress::Clock::now());
        if (message.kind == MessageKind::Error) {
            const QString text = std::get<QString>(message.payload);
            errors += (text.isEmpty() ? u"处理失败"_s : text) + u'\n';
            exit_code_ = EXIT_FAILED;
        } else if (message.kind == MessageKind::Failed) {
            // The run's summary: what was done, what failed and why, what never started.
            errors += progress_.tally().summary_text();
            exit_code_ = EXIT_FAILED;
        } else if (message.kind == MessageKind::Canceled) {
            exit_code_ = 130;
        }
        ended_ = ended_ || message.kind == MessageKind::Done ||
                 message.kind == MessageKind::Canceled || message.kind == MessageKind::Failed ||
                 message.kind == MessageKind::Error;
    }

    RunProgress progress_;
    Screen screen_;
    std::mutex warnings_lock_;
    QStringList warnings_;
    int exit_code_ = EXIT_OK;
    bool ended_ = false;
};

// The checked inputs of a run, the settings every video gets, and the inputs left out.
struct RunRequest {
    RunInputs inputs;
    JobSettings job;
    QStringList skipped;
};

// Refuses a run whose outputs exist already, unless they may be replaced; a retry leaves the
// files with an output out instead. Gives false when nothing is left to do.
bool settle_existing_outputs(Context& context, RunRequest& request, bool retry) {
    const std::vector<ExistingOutput> existing = existing_outputs(request.inputs, request.job);
    if (retry) {
        QList<int> picked = picked_positions(request.inputs);
        for (const ExistingOutput& output : existing)
            picked.removeOne(output.position);
        if (picked.isEmpty()) {
            context.out << u"没有需要重试的文件：每个文件的输出都已存在。"_s << u'\n';
            return false;
        }
        if (!existing.empty())
            context.out << u"跳过 %1 个已有输出的文件。"_s.arg(existing.size()) << u'\n';
        request.inputs.picked = picked;
        return true;
    }
    if (!existing.empty() && !request.inputs.overwrite)
        throw RunRefused(
            (existing_outputs_text(existing) +
             u"\n\n要覆盖它们，请加 --set overwrite=1；只处理还没有输出的文件，请加 --retry-failed。"_s)
                .toStdString());
    return true;
}

// Reads the settings, the output folder and the inputs from the command line and checks them;
// nothing when they are refused, the reason written to standard error, or when a retry finds
// nothing to do (`nothing_to_do`).
std::optional<RunRequest> read_run_request(Context& context, const QStringList& arguments,
                                           bool& nothing_to_do) {
    QStringList options = arguments;
    Settings settings;
    take_settings_options(options, settings);
    const std::optional<QString> outdir = take_option(options, u"-o"_s);
    const bool retry = take_flag(options, u"--retry-failed"_s);
    const QStringList args = positional_args(options);
    if (args.isEmpty())
        throw UsageError("run needs at least one video file or folder");

    RunRequest request;
    CollectedInputs collected;
    try {
        collected = collect_inputs(args);
    } catch (const FolderListError& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return std::nullopt;
    }
    request.skipped = collected.skipped;
    if (!request.skipped.isEmpty()) {
        context.err << u"以下 %1 个输入不会被处理：\n"_s.arg(request.skipped.size());
        for (const QString& line : request.skipped)
            context.err << u"  "_s << line << u'\n';
        context.err.flush();
    }
    if (outdir)
        settings.var_outdir.set(*outdir);
    else if (const auto automatic = auto_outdir_for_source(args.first()))
        settings.var_outdir.set(*automatic);

    request.job = settings.snapshot();
    try {
        request.inputs = check_run_inputs(collected.files, request.job);
        request.inputs.overwrite = read_bool(request.job.var_overwrite);
        check_txt_count(request.inputs, request.job);
        check_output_paths(request.inputs, request.job);
        if (!settle_existing_outputs(context, request, retry)) {
            nothing_to_do = true;
            return std::nullopt;
        }
    } catch (const RunRefused& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return std::nullopt;
    } catch (const SettingReadError& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return std::nullopt;
    }
    return request;
}

BatchServices run_services(const ToolPair& tools, SettingsSource& settings, MessageQueue& queue,
                           Flag& stop, RunMonitor& monitor) {
    BatchServices services;
    services.tools = tools;
    services.temp_dir = QDir::tempPath();
    services.settings = &settings;
    services.queue = &queue;
    services.stop = &stop;
    services.family_name = font_family_name;
    services.place_stamp = run_stamp_placer(font_family_name);
    services.warn = [&monitor](const QString& title, const QString& text) {
        monitor.warn(title, text);
    };
    return services;
}

} // namespace

int cmd_run(Context& context, const QStringList& arguments) {
    bool nothing_to_do = false;
    const std::optional<RunRequest> request = read_run_request(context, arguments, nothing_to_do);
    if (!request)
        return nothing_to_do ? EXIT_OK : EXIT_USAGE;

    const ToolPair tools = find_ffmpeg(system_tool_search(context.location));
    FixedSettings source(request->job, context.location);
    MessageQueue queue;
    Flag stop;
    RunMonitor monitor(context, isatty(fileno(stdout)) != 0);
    {
        const StopOnSignals stop_on_signals(stop);
        BatchController controller(run_services(tools, source, queue, stop, monitor));
        controller.start(request->inputs);
        bool over = false;
        while (!over)
            over = monitor.update(queue, !controller.busy());
        controller.wait();
    }

    const int exit_code = monitor.exit_code();
    const QString outdir = QDir::toNativeSeparators(request->inputs.outdir);
    if (exit_code == 130) {
        context.err << u"处理已被用户取消。"_s << monitor.tally().summary_line() << u'\n';
        return exit_code;
    }
    if (exit_code != EXIT_OK)
        return exit_code;
    if (!request->skipped.isEmpty()) {
        // Every video given was written, but not every input given was a video.
        context.err << monitor.tally().summary_line()
                    << u"。另有 %1 个输入未处理（见开头的列表）。"_s.arg(request->skipped.size())
                    << u'\n';
        return EXIT_FAILED;
    }
    context.out << monitor.tally().summary_line() << u'\n';
    context.out << u"全部处理完成！输出文件夹："_s << outdir << u'\n';
    return exit_code;
}

} // namespace korvel::cli
