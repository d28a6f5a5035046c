#pragma once

#include <QFrame>
#include <QGroupBox>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace korvel {

class Settings;

// Block "文字扩展": the custom text beside the date-time.
class CustomTextBlock : public QGroupBox {
    Q_OBJECT
public:
    CustomTextBlock(Settings& settings, const std::function<void()>& on_change,
                    QWidget* parent = nullptr);
};

// The untitled row of run buttons.
class RunBlock : public QFrame {
    Q_OBJECT
public:
    explicit RunBlock(QWidget* parent = nullptr);

    QPushButton* btn_run;
    QCheckBox* chk_continue; // go on with the other files after a file fails
    QPushButton* btn_retry;  // runs the files of the last run that failed or never started
    QPushButton* btn_cancel;
    QPushButton* btn_notice;

signals:
    void notice_requested();
};

// Block "进度": the total and the current file's progress.
class ProgressBlock : public QGroupBox {
    Q_OBJECT
public:
    explicit ProgressBlock(QWidget* parent = nullptr);

    QProgressBar* prog_total;
    QLabel* lbl_total;
    QLabel* lbl_time_left; // the estimated time left of a run under way; empty otherwise
    QLabel* lbl_run; // the run as a whole ("3/12 完成，2 个进行中"); each file's in the list
    QLabel* lbl_summary; // what the last run came to; empty before the first run ends
};

} // namespace korvel
