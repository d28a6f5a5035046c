#include "cli/cli.h"
#include "cli/run_progress.h"
#include "cli/settings_options.h"

#include "batch/controller.h"
#include "fonts/font_catalogue.h"
#include "fonts/font_family.h"
#include "fonts/font_folders.h"
#include "input/input_rules.h"

#include <QDir>

#include <csignal>
#include <cstdio>
#include <mutex>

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

// Ctrl-C and SIGTERM set the stop request directly, so that a worker whose ffmpeg got the same
// signal sees a stop rather than a failure.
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

} // namespace

int cmd_run(Context& context, const QStringList& arguments) {
    QStringList options = arguments;
    Settings settings;
    take_settings_options(options, settings);
    const std::optional<QString> outdir = take_option(options, u"-o"_s);
    const QStringList args = positional_args(options);
    if (args.isEmpty())
        throw UsageError("run needs at least one video file or folder");

    QStringList files;
    try {
        files = normalize_files(args);
    } catch (const FolderListError& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    }
    if (outdir)
        settings.var_outdir.set(*outdir);
    else if (const auto automatic = auto_outdir_for_source(args.first()))
        settings.var_outdir.set(*automatic);

    const JobSettings job = settings.snapshot();
    RunInputs inputs;
    try {
        inputs = check_run_inputs(files, job);
        check_output_paths(inputs, job);
    } catch (const RunRefused& e) {
        context.err << QString::fromUtf8(e.what()) << u'\n';
        return EXIT_USAGE;
    }

    const ToolPair tools = find_ffmpeg(system_tool_search(context.location));
    FixedSettings source(job, context.location);
    MessageQueue queue;
    Flag stop;
    const bool interactive = isatty(fileno(stdout)) != 0;

    BatchServices services;
    services.tools = tools;
    services.temp_dir = QDir::tempPath();
    services.settings = &source;
    services.queue = &queue;
    services.stop = &stop;
    services.family_name = font_family_name;
    // Warnings are printed as they come; no one needs to dismiss them here.
    QStringList warnings;
    std::mutex warnings_lock;
    services.warn = [&](const QString& title, const QString& text) {
        std::lock_guard lock(warnings_lock);
        warnings << title + u"："_s + text;
    };

    stop_request = &stop;
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);

    RunProgress progress(interactive, RunProgress::Clock::now());
    Screen screen(context.out, context.err);
    int exit_code = EXIT_OK;
    bool ended = false;
    auto handle = [&](const ProgressMessage& message, QString& lines, QString& errors) {
        lines += progress.handle(message, RunProgress::Clock::now());
        if (message.kind == MessageKind::Error) {
            const QString text = std::get<QString>(message.payload);
            errors += (text.isEmpty() ? u"处理失败"_s : text) + u'\n';
            exit_code = EXIT_FAILED;
        } else if (message.kind == MessageKind::Canceled) {
            exit_code = 130;
        }
        ended = ended || message.kind == MessageKind::Done || message.kind == MessageKind::Canceled;
    };
    {
        BatchController controller(services);
        controller.start(inputs);
        while (true) {
            // Every message is posted before the controller stops being busy, and done and
            // canceled are its last ones: either way nothing more will come.
            const bool finished = !controller.busy();
            QString lines;
            QString errors;
            {
                std::lock_guard lock(warnings_lock);
                for (const QString& warning : warnings)
                    errors += warning + u'\n';
                warnings.clear();
            }
            for (auto message = queue.take_for(finished || ended ? 0 : 200); message;
                 message = queue.try_take())
                handle(*message, lines, errors);
            const bool over = finished || ended;
            screen.show(lines, errors,
                        over ? QString() : progress.block(RunProgress::Clock::now()));
            if (over)
                break;
        }
        controller.wait();
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    stop_request = nullptr;

    if (exit_code == EXIT_OK)
        context.out << u"全部处理完成！输出文件夹："_s << QDir::toNativeSeparators(inputs.outdir)
                    << u'\n';
    else if (exit_code == 130)
        context.err << u"处理已被用户取消。"_s << u'\n';
    return exit_code;
}

} // namespace korvel::cli
