#include "gui/run/window_run.h"

#include "base/settings.h"
#include "batch/plan_making.h"
#include "gui/dialogs.h"
#include "gui/file_table_model.h"
#include "gui/font_panel.h"
#include "gui/lower_blocks.h"
#include "gui/open_folder.h"
#include "input/file_names.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// A question names this many files at most.
constexpr int NAMED_AT_MOST = 10;

BatchServices batch_services(const WindowRunServices& services, SettingsSource& settings,
                             MessageSink& queue, Flag& stop) {
    return {services.environment, &settings, &queue, &stop};
}

// The list's readings as a plan takes them: an entry not read, or no video, has an empty probe.
std::vector<ReadFile> readings(const std::vector<InputEntry>& list) {
    std::vector<ReadFile> read;
    read.reserve(list.size());
    for (const InputEntry& entry : list) {
        ReadFile file;
        if (entry.reading && entry.reading->probed) {
            file.probed = entry.reading->probed;
            file.facts = entry.reading->facts;
        } else {
            file.probed = std::make_shared<const ProbeInfo>();
            file.facts.path = entry.path;
        }
        read.push_back(std::move(file));
    }
    return read;
}

QString listed_name(const QString& path) {
    return QFileInfo(display_path(path)).fileName();
}

// The lines naming files, the first NAMED_AT_MOST of them.
QString named_lines(const QStringList& lines) {
    QString text = lines.mid(0, NAMED_AT_MOST).join(u'\n');
    if (lines.size() > NAMED_AT_MOST)
        text += u"\n……另有 %1 个"_s.arg(lines.size() - NAMED_AT_MOST);
    return text;
}

// The settings and starts a plan gives the files of its run.
LivePlan::Snapshot snapshot_of(const RunPlan& plan, JobSettings settings, FontChoices fonts) {
    apply_plan_run_settings(plan, settings);
    LivePlan::Snapshot snapshot;
    snapshot.settings = std::move(settings);
    snapshot.fonts = std::move(fonts);
    snapshot.starts.reserve(plan.files.size());
    for (const PlannedFile& file : plan.files) {
        snapshot.starts.push_back(file.start);
        snapshot.sources << file.source;
        snapshot.stamps.push_back(file.stamp);
    }
    return snapshot;
}

// The file a message is about; nothing for a message about the whole run.
std::optional<int> file_of(const ProgressMessage& message) {
    return std::visit(
        [](const auto& event) -> std::optional<int> {
            if constexpr (requires { event.index; })
                return event.index;
            else
                return std::nullopt;
        },
        message);
}

} // namespace

QString unplannable_reason(const PlannedFile& planned, const InputEntry& entry) {
    if (!entry.reading || !entry.reading->readable)
        return unreadable_text(entry.path);
    const QString name = listed_name(entry.path);
    if (planned.outside_calendar)
        return u"%1：计时会超出公元 1 年至 9999 年的范围"_s.arg(name);
    if (!planned.start)
        return planned.note.isEmpty() ? u"%1：没有起始时间"_s.arg(name)
                                      : u"%1：%2"_s.arg(name, planned.note);
    return {};
}

WindowRun::WindowRun(const WindowRunParts& parts, Dialogs& dialogs, WindowRunServices services)
    : parts_(parts), dialogs_(dialogs), services_(std::move(services)),
      messages_(this, [this](const ProgressMessage& message) { take(message); }),
      plan_source_(LivePlan::Snapshot{}),
      controller_(batch_services(services_, plan_source_, messages_, stop_)) {
    lbl_time_left_ = parts_.progress->lbl_time_left;
    connect(parts_.run->btn_run, &QPushButton::clicked, this, [this] { on_run(); });
    connect(parts_.run->btn_retry, &QPushButton::clicked, this, [this] { on_retry(); });
    connect(parts_.run->btn_cancel, &QPushButton::clicked, this, [this] { on_cancel(); });
    // The entries a retry would take may leave the list.
    connect(parts_.inputs, &InputListModel::rows_removed, this, [this] { update_retry(); });
    connect(parts_.inputs, &InputListModel::cleared, this, [this] { update_retry(); });
    connect(parts_.inputs, &InputListModel::facts_read, this, [this] { start_waiting(); });
    connect(parts_.inputs, &InputListModel::rows_removed, this, [this] { start_waiting(); });
    connect(parts_.inputs, &InputListModel::cleared, this, [this] { start_waiting(); });
    // A change during a run reaches the files not yet started: their plan is made again.
    // At the next turn of the event loop: the settings a preset or a control changes together
    // make one plan.
    replan_.setSingleShot(true);
    replan_.setInterval(0);
    connect(&replan_, &QTimer::timeout, this, [this] { replan_during_run(); });
    const QPointer<WindowRun> self(this);
    for (SettingVar* var : parts_.settings->all())
        var->add_listener([self] {
            if (self && self->busy())
                self->replan_.start();
        });
    connect(parts_.table, &FileTableModel::plan_changed, this, [this] {
        if (busy())
            replan_.start();
    });
    connect(parts_.fonts, &FontPanel::changed, this, [this] {
        if (busy())
            replan_.start();
    });
    // The time left changes between the run's messages too.
    time_left_timer_.setInterval(TIME_LEFT_MS);
    connect(&time_left_timer_, &QTimer::timeout, this, [this] { show_time_left(); });
}

WindowRun::~WindowRun() {
    // The flag must be set before the wait: a worker may be waiting for this very thread, which is
    // about to block, and only the flag lets it go on.
    stop_.set();
    controller_.wait();
}

void WindowRun::on_run() {
    std::vector<EntryId> all;
    for (const InputEntry& entry : parts_.inputs->listed())
        all.push_back(entry.id);
    run_entries(all, RunAnswers());
}

void WindowRun::on_retry() {
    if (busy())
        return;
    const std::vector<EntryId> again = retry_entries();
    if (!again.empty())
        run_entries(again, RunAnswers());
}

std::vector<EntryId> WindowRun::retry_entries() const {
    std::vector<EntryId> again;
    for (const int index : display_.tally().unfinished()) {
        const auto at = static_cast<std::size_t>(index - 1);
        if (index >= 1 && at < run_ids_.size() && parts_.inputs->id_listed(run_ids_[at]))
            again.push_back(run_ids_[at]);
    }
    return again;
}

bool WindowRun::run_entries(const std::vector<EntryId>& chosen, RunAnswers answers) {
    InputListModel& inputs = *parts_.inputs;
    if (busy() || waiting_)
        return false;
    // A file changed since it was read is read again, so that its plan is its own.
    inputs.reread_changed();
    const JobSettings settings = parts_.settings->snapshot();
    std::vector<InputEntry> list = inputs.listed();
    // What needs no reading is checked and asked first, so that a wrong setting is told at once.
    std::optional<RunInputs> made = checked_inputs(list, chosen, settings, answers);
    if (!made)
        return false;
    RunInputs checked = std::move(*made);
    if (!outputs_accepted(checked, settings, answers))
        return false;
    if (inputs.probes_pending() > 0) {
        // The plan needs every reading: the run starts when the last one answers.
        waiting_ = WaitingRun{chosen, answers};
        parts_.progress->lbl_run->setText(u"正在读取文件，读取完成后开始处理……"_s);
        parts_.run->btn_run->setEnabled(false);
        parts_.run->btn_cancel->setEnabled(true);
        return false;
    }

    RunPlan plan;
    try {
        plan = make_run_plan(checked, settings, readings(list), nlohmann::ordered_json::object());
    } catch (const std::exception& e) {
        dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
        return false;
    }
    QStringList left_out;
    const std::optional<QList<int>> runnable = runnable_positions(plan, list, checked, left_out);
    if (!runnable)
        return false;
    RunInputs run = plan_inputs(plan);
    run.picked = *runnable;
    run.accept_shared_outdir = checked.accept_shared_outdir;
    run.overwrite = answers.overwrite;
    for (const InputEntry& entry : list)
        run.probed.push_back(entry.reading ? entry.reading->probed : nullptr);
    checked.overwrite = answers.overwrite;
    plan.overwrite = answers.overwrite;
    std::vector<EntryId> ids;
    for (const int position : *runnable)
        ids.push_back(list[static_cast<std::size_t>(position)].id);
    // The workers read the run's plan and list as they start: both are in place before.
    plan_source_.replace(snapshot_of(plan, settings, parts_.fonts->catalogue().all));
    run_list_ = std::move(list);
    run_inputs_ = std::move(checked);
    run_plan_ = std::move(plan);
    try {
        controller_.start(std::move(run));
    } catch (const RunRefused& e) {
        dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
        return false;
    }
    run_ids_ = std::move(ids);
    // Only the files of this run lose their state of the last run; those left out say so.
    for (const EntryId id : run_ids_)
        parts_.table->set_state(inputs.path_of(id), {});
    for (const QString& path : std::as_const(left_out))
        parts_.table->set_state(path, u"已跳过"_s);
    parts_.run->btn_run->setEnabled(false);
    parts_.run->btn_retry->setEnabled(false);
    parts_.run->btn_cancel->setEnabled(true);
    parts_.progress->lbl_summary->clear();
    time_left_timer_.start();
    return true;
}

// The list's run of the chosen entries, checked as far as it can be before the files are read,
// with the questions asked; nullopt when it must not start (the user was told why, or said no).
std::optional<RunInputs> WindowRun::checked_inputs(const std::vector<InputEntry>& list,
                                                   const std::vector<EntryId>& chosen,
                                                   const JobSettings& settings,
                                                   RunAnswers& answers) {
    QStringList files;
    for (const InputEntry& entry : list)
        files << entry.path;
    RunInputs checked;
    try {
        std::optional<RunInputs> made = folder_checked(files, settings, answers);
        if (!made)
            return std::nullopt;
        checked = std::move(*made);
        for (std::size_t i = 0; i < list.size(); ++i) {
            checked.manual_starts.push_back(list[i].manual);
            if (std::find(chosen.begin(), chosen.end(), list[i].id) != chosen.end())
                checked.picked << static_cast<int>(i);
        }
        if (checked.picked.isEmpty())
            return std::nullopt;
        if (!answers.txt_times)
            check_txt_count(checked, settings);
    } catch (const TxtListShort& e) {
        if (e.times() == 0) {
            dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
            return std::nullopt;
        }
        if (!dialogs_.ask_yes_no(parts_.window, u"确认"_s,
                                 u"TXT 只有 %1 个时间，但有 %2 个视频。\n\n只处理前 %1 个视频吗？"
                                 u"选择“否”则不开始处理。"_s.arg(e.times())
                                     .arg(e.videos())))
            return std::nullopt;
        answers.txt_times = e.times();
    } catch (const RunRefused& e) {
        dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (answers.txt_times)
        checked.picked.removeIf([&](int position) {
            return position >= *answers.txt_times &&
                   !checked.manual_starts[static_cast<std::size_t>(position)];
        });
    return checked;
}

// The positions of the picked files that the plan can run. A file the table cannot plan is named
// now and runs on no guess: left out (its path in `left_out`) when the user says so; nullopt when
// the run must not start.
std::optional<QList<int>> WindowRun::runnable_positions(const RunPlan& plan,
                                                        const std::vector<InputEntry>& list,
                                                        const RunInputs& checked,
                                                        QStringList& left_out) {
    QStringList reasons;
    QList<int> runnable;
    for (const int position : std::as_const(checked.picked)) {
        const auto at = static_cast<std::size_t>(position);
        const QString reason = unplannable_reason(plan.files[at], list[at]);
        if (reason.isEmpty()) {
            runnable << position;
        } else {
            reasons << reason;
            left_out << list[at].path;
        }
    }
    if (runnable.isEmpty()) {
        dialogs_.error(parts_.window, u"错误"_s,
                       u"没有可以处理的文件：\n\n%1"_s.arg(named_lines(reasons)));
        return std::nullopt;
    }
    if (!reasons.isEmpty() &&
        !dialogs_.ask_yes_no(parts_.window, u"确认"_s,
                             u"%1 个文件无法处理：\n\n%2\n\n跳过这些文件，只处理其余 %3 个吗？"
                             u"选择“否”则不开始处理。"_s.arg(reasons.size())
                                 .arg(named_lines(reasons))
                                 .arg(runnable.size())))
        return std::nullopt;

    return runnable;
}

// The run's inputs; an output folder that is a link or another user's is used only when the user
// says so (nullopt when not). Throws RunRefused.
std::optional<RunInputs> WindowRun::folder_checked(const QStringList& files,
                                                   const JobSettings& settings,
                                                   RunAnswers& answers) {
    try {
        return check_run_inputs(files, settings, answers.shared_folder);
    } catch (const SharedOutputFolder& e) {
        if (!dialogs_.ask_yes_no(parts_.window, u"确认"_s,
                                 u"输出文件夹 %1 不宜使用：%2。\n\n仍要使用这个文件夹吗？"_s.arg(
                                     QDir::toNativeSeparators(e.folder()), e.hazard())))
            return std::nullopt;
        answers.shared_folder = true;
        return check_run_inputs(files, settings, true);
    }
}

bool WindowRun::outputs_accepted(const RunInputs& inputs, const JobSettings& settings,
                                 RunAnswers& answers) {
    try {
        check_output_paths(inputs, settings);
        answers.overwrite = answers.overwrite || settings.var_overwrite;
        if (answers.overwrite)
            return true;
        const std::vector<ExistingOutput> existing = existing_outputs(inputs, settings);
        if (existing.empty())
            return true;
        if (!dialogs_.ask_yes_no(parts_.window, u"确认"_s,
                                 u"%1 个输出文件已存在，是否覆盖？\n\n"_s.arg(existing.size()) +
                                     existing_outputs_text(existing).section(u'\n', 1)))
            return false;
        answers.overwrite = true;
        return true;
    } catch (const RunRefused& e) {
        dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
    } catch (const SettingReadError& e) {
        dialogs_.error(parts_.window, u"错误"_s, QString::fromUtf8(e.what()));
    }
    return false;
}

LivePlan::Snapshot WindowRun::snapshot_now() const {
    JobSettings settings = parts_.settings->snapshot();
    FontChoices fonts = parts_.fonts->catalogue().all;
    RunInputs again = run_inputs_;
    // The starts typed since, for the run's entries still listed.
    for (std::size_t i = 0; i < run_list_.size(); ++i) {
        const QString path = parts_.inputs->path_of(run_list_[i].id);
        if (!path.isEmpty())
            again.manual_starts[i] = parts_.inputs->manual_start(path);
    }
    // The sources stay as the run planned them: a file changed since is refused as it starts.
    RunPlan plan = run_plan_;
    QString problem;
    try {
        PlannedStarts starts = plan_run_starts(again, settings, readings(run_list_));
        plan.time_zone = std::move(starts.time_zone);
        for (std::size_t i = 0; i < plan.files.size() && i < starts.rows.size(); ++i)
            plan.files[i].start = starts.rows[i].start;
    } catch (const std::exception& e) {
        // The files still to start are refused with the reason.
        for (PlannedFile& file : plan.files)
            file.start.reset();
        problem = QString::fromUtf8(e.what());
    }
    LivePlan::Snapshot snapshot = snapshot_of(plan, std::move(settings), std::move(fonts));
    snapshot.problem = std::move(problem);
    return snapshot;
}

void WindowRun::replan_during_run() {
    if (busy())
        plan_source_.replace(snapshot_now());
}

void WindowRun::start_waiting() {
    if (!waiting_ || parts_.inputs->probes_pending() > 0)
        return;
    const WaitingRun waiting = std::move(*waiting_);
    waiting_.reset();
    parts_.progress->lbl_run->clear();
    parts_.run->btn_cancel->setEnabled(false);
    parts_.run->btn_run->setEnabled(true);
    run_entries(waiting.chosen, waiting.answers);
}

void WindowRun::on_cancel() {
    if (waiting_) {
        waiting_.reset();
        parts_.progress->lbl_run->clear();
        parts_.run->btn_cancel->setEnabled(false);
        parts_.run->btn_run->setEnabled(true);
        return;
    }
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

void WindowRun::take(const ProgressMessage& message) {
    // A box shown here holds the messages after it until it is closed.
    const RunDisplayStep step = display_.handle(message, RunDisplay::Clock::now());
    if (const std::optional<int> index = file_of(message))
        show_file_state(*index);
    else
        show_file_states();
    show_time_left();
    show(step);
}

void WindowRun::show_time_left() {
    if (lbl_time_left_)
        lbl_time_left_->setText(display_.time_left(RunDisplay::Clock::now()));
}

void WindowRun::show(const RunDisplayStep& step) {
    ProgressBlock& progress = *parts_.progress;
    progress.prog_total->setValue(display_.total_percent());
    progress.lbl_total->setText(display_.total_label());
    progress.lbl_run->setText(display_.run_label());
    if (step.run_ended)
        run_ended();
    if (step.box) {
        switch (step.box->kind) {
        case RunBox::Kind::Error:
            dialogs_.error(parts_.window, step.box->title, step.box->text);
            break;
        case RunBox::Kind::Warning:
            dialogs_.warning(parts_.window, step.box->title, step.box->text);
            break;
        case RunBox::Kind::Information:
            dialogs_.info(parts_.window, step.box->title, step.box->text);
            break;
        }
    }
    // The folder the entry names now, not at the start of the run.
    if (step.open_output_folder)
        open_folder(parts_.settings->var_outdir.text().trimmed(), services_.folder_opener);
}

void WindowRun::show_file_states() {
    const auto count =
        std::min(static_cast<std::size_t>(std::max(display_.file_count(), 0)), run_ids_.size());
    for (std::size_t at = 0; at < count; ++at)
        show_file_state(static_cast<int>(at) + 1);
}

void WindowRun::show_file_state(int index) {
    const auto at = static_cast<std::size_t>(index - 1);
    if (index < 1 || index > display_.file_count() || at >= run_ids_.size())
        return;
    // An entry taken out of the list keeps no state; one added again is another entry.
    const QString path = parts_.inputs->path_of(run_ids_[at]);
    if (path.isEmpty())
        return;
    parts_.table->set_state(path, display_.file_state_text(index));
    parts_.table->set_warnings(path, display_.file_warning_texts(index));
}

void WindowRun::run_ended() {
    time_left_timer_.stop();
    parts_.run->btn_run->setEnabled(true);
    parts_.run->btn_cancel->setEnabled(false);
    update_retry();
    parts_.progress->lbl_summary->setText(display_.summary());
    if (lbl_time_left_)
        lbl_time_left_->clear();
}

void WindowRun::update_retry() {
    parts_.run->btn_retry->setEnabled(!display_.running() && !retry_entries().empty());
}

} // namespace korvel
