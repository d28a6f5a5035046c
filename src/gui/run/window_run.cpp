#include "gui/run/window_run.h"

#include "gui/dialogs.h"
#include "gui/file_table_model.h"
#include "gui/lower_blocks.h"
#include "gui/open_folder.h"
#include "preview/stamp_placer.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

BatchServices batch_services(const WindowRunServices& services, SettingsSource& settings,
                             MessageQueue& queue, Flag& stop, WarnFn warn) {
    BatchServices batch;
    batch.tools = services.tools;
    batch.temp_dir = services.temp_dir;
    batch.settings = &settings;
    batch.queue = &queue;
    batch.stop = &stop;
    batch.family_name = services.family_name;
    batch.place_stamp = run_stamp_placer(services.family_name);
    batch.warn = std::move(warn);
    return batch;
}

} // namespace

WindowRun::WindowRun(const WindowRunParts& parts, Dialogs& dialogs, WindowRunServices services)
    : parts_(parts), dialogs_(dialogs), services_(std::move(services)), interface_thread_(this),
      settings_(interface_thread_, services_.read_settings, services_.fonts, &stop_),
      controller_(batch_services(
          services_, settings_, queue_, stop_,
          warn_on_interface_thread(interface_thread_, dialogs_, parts_.window, &stop_))) {
    lbl_time_left_ = parts_.progress->lbl_time_left;
    connect(parts_.run->btn_run, &QPushButton::clicked, this, [this] { on_run(); });
    connect(parts_.run->btn_retry, &QPushButton::clicked, this, [this] { on_retry(); });
    connect(parts_.run->btn_cancel, &QPushButton::clicked, this, [this] { on_cancel(); });
    // The poll runs for the program's whole life; each poll schedules the next one.
    poll_.setSingleShot(true);
    poll_.setInterval(POLL_MS);
    connect(&poll_, &QTimer::timeout, this, [this] { drain_msg_q(); });
    poll_.start();
}

WindowRun::~WindowRun() {
    stop_.set();
    controller_.wait();
}

void WindowRun::on_run() {
    const JobSettings settings = services_.read_settings();
    RunInputs inputs;
    try {
        std::optional<RunInputs> checked = checked_inputs(settings);
        if (!checked)
            return;
        inputs = std::move(*checked);
        if (services_.manual_starts)
            inputs.manual_starts = services_.manual_starts();
        if (services_.facts)
            for (const FileFacts& facts : services_.facts())
                inputs.durations_s.push_back(facts.duration);
        check_txt_count(inputs, settings);
    } catch (const TxtListShort& e) {
        if (e.times() == 0) {
            dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
            return;
        }
        if (!dialogs_.ask_yes_no(parts_.window, u"确认"_s,
                                 u"TXT 只有 %1 个时间，但有 %2 个视频。\n\n只处理前 %1 个视频吗？"
                                 u"选择“否”则不开始处理。"_s.arg(e.times())
                                     .arg(e.videos())))
            return;
        inputs.picked.clear();
        for (int i = 0; i < e.times(); ++i)
            inputs.picked << i;
    } catch (const RunRefused& e) {
        dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
        return;
    }
    const QStringList listed = inputs.files;
    if (!start(std::move(inputs), settings))
        return;
    for (const QString& file : listed)
        parts_.table->set_state(file, {});
}

// The run's inputs; an output folder that is a link or another user's is used only when the user
// says so (nullopt when not). Throws RunRefused.
std::optional<RunInputs> WindowRun::checked_inputs(const JobSettings& settings) {
    try {
        return check_run_inputs(services_.files(), settings);
    } catch (const SharedOutputFolder& e) {
        if (!dialogs_.ask_yes_no(parts_.window, u"确认"_s,
                                 u"输出文件夹 %1 不宜使用：%2。\n\n仍要使用这个文件夹吗？"_s.arg(
                                     QDir::toNativeSeparators(e.folder()), e.hazard())))
            return std::nullopt;
        return check_run_inputs(services_.files(), settings, true);
    }
}

void WindowRun::on_retry() {
    if (!last_inputs_ || busy())
        return;
    RunInputs inputs = *last_inputs_;
    const QList<int> last = picked_positions(inputs);
    inputs.picked.clear();
    for (const int index : display_.tally().unfinished())
        if (index >= 1 && index <= last.size())
            inputs.picked << last[index - 1];
    if (inputs.picked.isEmpty())
        return;
    inputs.overwrite = false;
    start(std::move(inputs), services_.read_settings());
}

bool WindowRun::start(RunInputs inputs, const JobSettings& settings) {
    try {
        check_output_paths(inputs, settings);
        inputs.overwrite = inputs.overwrite || settings.var_overwrite;
        if (!inputs.overwrite) {
            const std::vector<ExistingOutput> existing = existing_outputs(inputs, settings);
            if (!existing.empty()) {
                if (!dialogs_.ask_yes_no(
                        parts_.window, u"确认"_s,
                        u"%1 个输出文件已存在，是否覆盖？\n\n"_s.arg(existing.size()) +
                            existing_outputs_text(existing).section(u'\n', 1)))
                    return false;
                inputs.overwrite = true;
            }
        }
        const RunInputs started = inputs;
        controller_.start(std::move(inputs));
        last_inputs_ = started;
    } catch (const RunRefused& e) {
        dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
        return false;
    } catch (const SettingReadError& e) {
        dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
        return false;
    }
    run_files_.clear();
    for (const int position : picked_positions(*last_inputs_))
        run_files_ << last_inputs_->files[position];
    // Only the files of this run lose their state of the last run.
    for (const QString& file : std::as_const(run_files_))
        parts_.table->set_state(file, {});
    parts_.run->btn_run->setEnabled(false);
    parts_.run->btn_retry->setEnabled(false);
    parts_.run->btn_cancel->setEnabled(true);
    parts_.progress->lbl_summary->clear();
    return true;
}

void WindowRun::on_cancel() {
    stop_.set();
}

bool WindowRun::may_close() {
    if (!busy())
        return true;
    if (!dialogs_.ask_yes_no(parts_.window, u"确认"_s, u"正在处理视频，确定要停止并退出吗？"_s))
        return false;
    // Every ffmpeg child ends at its next line of output and leaves no temporary file.
    stop_.set();
    controller_.wait();
    return true;
}

void WindowRun::drain_msg_q() {
    // A box shown here holds the poll: the next one is scheduled only at the end.
    while (std::optional<ProgressMessage> message = queue_.try_take()) {
        try {
            show(display_.handle(*message, RunDisplay::Clock::now()));
        } catch (const std::exception&) {
            // A message of an unexpected form is dropped; the rest wait for the next poll.
            break;
        }
    }
    show_file_states();
    if (lbl_time_left_)
        lbl_time_left_->setText(display_.time_left(RunDisplay::Clock::now()));
    poll_.start();
}

void WindowRun::show(const RunDisplayStep& step) {
    ProgressBlock& progress = *parts_.progress;
    progress.prog_total->setValue(display_.total_percent());
    progress.lbl_total->setText(display_.total_label());
    progress.lbl_run->setText(display_.run_label());
    if (step.run_ended)
        run_ended();
    if (step.box) {
        show_file_states(); // the table is up to date while the box is up
        if (step.box->kind == RunBox::Kind::Error)
            dialogs_.error(parts_.window, step.box->title, step.box->text);
        else
            dialogs_.info(parts_.window, step.box->title, step.box->text);
    }
    // The folder the entry names now, not at the start of the run.
    if (step.open_output_folder)
        open_folder(services_.read_settings().var_outdir.trimmed(), services_.folder_opener);
}

void WindowRun::show_file_states() {
    for (int index = 1; index <= display_.file_count() && index <= run_files_.size(); ++index)
        parts_.table->set_state(run_files_[index - 1], display_.file_state_text(index));
}

void WindowRun::run_ended() {
    parts_.run->btn_run->setEnabled(true);
    parts_.run->btn_cancel->setEnabled(false);
    parts_.run->btn_retry->setEnabled(!display_.tally().unfinished().empty());
    parts_.progress->lbl_summary->setText(display_.summary());
    if (lbl_time_left_)
        lbl_time_left_->clear();
}

} // namespace korvel
