#pragma once

#include "batch/controller.h"
#include "gui/interface_thread.h"
#include "gui/open_folder.h"
#include "gui/run/run_bridge.h"
#include "gui/run/run_display.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace korvel {

class Dialogs;
class FileTableModel;
class ProgressBlock;
class RunBlock;

// The controls a run drives.
struct WindowRunParts {
    QWidget* window = nullptr;
    RunBlock* run = nullptr;
    ProgressBlock* progress = nullptr;
    FileTableModel* table = nullptr; // its state column shows each file's state
};

// What a run from the window needs of the program; the functions run on the interface thread.
struct WindowRunServices {
    ToolPair tools;
    QString temp_dir; // "" for the system's
    std::function<QStringList()> files;
    // The start typed for each file, by position.
    std::function<std::vector<std::optional<Instant>>()> manual_starts;
    // What the list has read of each file, by position: the run's progress weighs each file by
    // its length.
    std::function<std::vector<FileFacts>()> facts;
    std::function<JobSettings()> read_settings;
    std::function<FontChoices()> fonts;
    FontFamilyFn family_name;
    QStringList folder_opener = korvel::folder_opener();
};

// Running a batch from the main window: the run and cancel commands, the run's messages turned
// into the bars, labels, the table's states and warnings and the closing box as they come (on the
// interface thread, queued there by the workers, who never wait for the window), and the question
// before the window closes during a run.
class WindowRun : public QObject {
    Q_OBJECT
public:
    WindowRun(const WindowRunParts& parts, Dialogs& dialogs, WindowRunServices services);
    ~WindowRun() override; // stops a run under way and waits for it

    void on_run();
    // Runs again the files of the last run that failed or never started, with its clocks.
    void on_retry();
    void on_cancel();
    // Whether threads of a run are still at work (also after a failure, while other files end).
    bool busy() const { return controller_.busy(); }
    // Asked when the window is about to close: nothing to ask without a run; during a run the
    // user decides, and "yes" stops the run and waits until every ffmpeg child has ended.
    bool may_close();
    const RunDisplay& display() const { return display_; }
    QLabel* time_left_label() const { return lbl_time_left_; }

    // How often the time left is worded afresh while a run is under way.
    static constexpr int TIME_LEFT_MS = 1000;

private:
    // The run's inputs, checked; nullopt when the user declined an output folder that is not
    // theirs. Throws RunRefused.
    std::optional<RunInputs> checked_inputs(const JobSettings& settings);
    // Asks about outputs that exist, checks the outputs and starts the run; false when the
    // run does not start (the user was told why).
    bool start(RunInputs inputs, const JobSettings& settings);
    void take(const ProgressMessage& message);
    void show(const RunDisplayStep& step);
    void show_time_left();
    void show_file_states();
    void show_file_state(int index);
    void run_ended();

    WindowRunParts parts_;
    Dialogs& dialogs_;
    WindowRunServices services_;
    InterfaceMessages messages_;
    Flag stop_;
    InterfaceThread interface_thread_;
    WindowSettingsSource settings_;
    BatchController controller_;
    RunDisplay display_;
    QStringList run_files_; // the run's videos by index - 1
    std::optional<RunInputs> last_inputs_;
    QTimer time_left_timer_; // runs while a run does
    QPointer<QLabel> lbl_time_left_;
};

} // namespace korvel
