#pragma once

#include "batch/controller.h"
#include "batch/live_plan.h"
#include "gui/input_list_model.h"
#include "gui/open_folder.h"
#include "gui/run/run_bridge.h"
#include "gui/run/run_display.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace korvel {

class Dialogs;
class FileTableModel;
class FontPanel;
class ProgressBlock;
class RunBlock;
class Settings;

// The parts a run reads and drives.
struct WindowRunParts {
    QWidget* window = nullptr;
    RunBlock* run = nullptr;
    ProgressBlock* progress = nullptr;
    FileTableModel* table = nullptr;  // its state column shows each file's state
    InputListModel* inputs = nullptr; // the entries a run plans
    Settings* settings = nullptr;
    FontPanel* fonts = nullptr;
};

// What a run from the window needs of the program besides its parts.
struct WindowRunServices {
    RunEnvironment environment; // of every run the window starts
    QStringList folder_opener = korvel::folder_opener();
};

// Why an entry of the list cannot run with the plan as it is ("" when it can).
QString unplannable_reason(const PlannedFile& planned, const InputEntry& entry);

// Running a batch from the main window: the run plans the list's entries as the table shows them
// and runs that plan; the run and cancel commands, the run's messages turned into the bars,
// labels, the table's states and warnings and the closing box as they come (on the interface
// thread, queued there by the workers, who never wait for the window), and the question before
// the window closes during a run.
class WindowRun : public QObject {
    Q_OBJECT
public:
    WindowRun(const WindowRunParts& parts, Dialogs& dialogs, WindowRunServices services);
    ~WindowRun() override; // stops a run under way and waits for it

    void on_run();
    // Runs again the entries of the last run that failed or never started and are still
    // listed, planned as the table shows them now.
    void on_retry();
    void on_cancel();
    // Whether threads of a run are still at work (also after a failure, while other files end).
    bool busy() const { return controller_.busy(); }
    // Asked when the window is about to close: nothing to ask without a run; during a run the
    // user decides, and "yes" stops the run and waits until every ffmpeg child has ended.
    bool may_close();
    const RunDisplay& display() const { return display_; }
    QLabel* time_left_label() const { return lbl_time_left_; }
    // The entries of the last run that 重试失败项 would run again (still listed).
    std::vector<EntryId> retry_entries() const;

    // How often the time left is worded afresh while a run is under way.
    static constexpr int TIME_LEFT_MS = 1000;

private:
    // What the user said before a run that had to wait for the files' readings.
    struct RunAnswers {
        bool shared_folder = false;   // use the output folder that is a link or another's
        std::optional<int> txt_times; // only the files the TXT list has times for
        bool overwrite = false;       // outputs may replace files of their names
    };
    struct WaitingRun {
        std::vector<EntryId> chosen;
        RunAnswers answers;
    };

    // The plan of the listed entries and the run of `chosen` among them; false when the run
    // does not start (the user was told why, or declined, or it waits for readings).
    bool run_entries(const std::vector<EntryId>& chosen, RunAnswers answers);
    std::optional<RunInputs> checked_inputs(const std::vector<InputEntry>& list,
                                            const std::vector<EntryId>& chosen,
                                            const JobSettings& settings, RunAnswers& answers);
    std::optional<QList<int>> runnable_positions(const RunPlan& plan,
                                                 const std::vector<InputEntry>& list,
                                                 const RunInputs& checked, QStringList& left_out);
    // The run's inputs, checked; nullopt when the user declined an output folder that is not
    // theirs. Throws RunRefused.
    std::optional<RunInputs> folder_checked(const QStringList& files, const JobSettings& settings,
                                            RunAnswers& answers);
    // Checks the outputs and asks about those that exist; false when the run must not start
    // (the user was told why, or said no).
    bool outputs_accepted(const RunInputs& inputs, const JobSettings& settings,
                          RunAnswers& answers);
    // The plan's settings and starts for the files still to start, made again from the settings
    // and typed starts as they are now.
    LivePlan::Snapshot snapshot_now() const;
    void replan_during_run();
    void take(const ProgressMessage& message);
    void show(const RunDisplayStep& step);
    void show_time_left();
    void show_file_states();
    void show_file_state(int index);
    void run_ended();
    void update_retry();
    // Starts the run asked for while files were being read, once every reading has answered.
    void start_waiting();

    WindowRunParts parts_;
    Dialogs& dialogs_;
    WindowRunServices services_;
    InterfaceMessages messages_;
    Flag stop_;
    LivePlan plan_source_;
    BatchController controller_;
    RunDisplay display_;
    // The run under way or last run: its list (its order sets the clocks), the inputs it was
    // planned from, the plan, and its tasks' entries by index - 1.
    std::vector<InputEntry> run_list_;
    RunInputs run_inputs_;
    RunPlan run_plan_;
    std::vector<EntryId> run_ids_;
    // A run asked for while files were still being read.
    std::optional<WaitingRun> waiting_;
    QTimer replan_;
    QTimer time_left_timer_; // runs while a run does
    QPointer<QLabel> lbl_time_left_;
};

} // namespace korvel
