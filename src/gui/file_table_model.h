#pragma once

#include "base/settings.h"
#include "timetext/file_clock.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>

#include <functional>
#include <vector>

class QMimeData;

namespace korvel {

class InputListModel;

// The file table's columns, left to right.
enum class FileColumn { File, Duration, Start, Source, End, Rate, Gap, State };
constexpr int FILE_COLUMN_COUNT = 8;

// The input list as a table: every file with its length, its start and where the start comes
// from, its end, its clock rate when not 1, the gap to the file before it and its state in the last
// run. The starts are planned with the settings as they are, and planned again when a setting that
// sets them changes, a file's reading answers, a start is typed or the rows move. A start cell
// takes a typed start: it becomes the file's own, in every mode.
class FileTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Setting changes and readings plan the starts at most this often, so that typing stays
    // quick and a long batch of readings still fills the table in as it goes.
    static constexpr int PLAN_DELAY_MS = 150;

    FileTableModel(InputListModel& inputs, std::function<JobSettings()> settings,
                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A start typed into a start cell; "" takes the typed start away. A text that is no
    // date-time is refused (start_refused) and the cell keeps its value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // A drop within the table moves the rows itself and answers "copy", so that the end of the
    // drag clears no cell.
    Qt::DropActions supportedDragActions() const override {
        return Qt::CopyAction | Qt::MoveAction;
    }

    // The rows a drag from this table carries, rising; none for any other drag.
    static QList<int> dragged_rows(const QMimeData* data);

    void replan();
    void schedule_replan();
    bool replan_pending() const { return plan_timer_.isActive(); }
    const std::vector<StartRow>& plan() const { return plan_; }
    // Why no start can be planned (a setting that does not read); "" when they are.
    const QString& plan_problem() const { return problem_; }

    // A file's state in the last run ("等待", "37%", "完成", ...); "" takes it away, and its
    // warnings with it.
    void set_state(const QString& entry, const QString& text);
    QString state(const QString& entry) const { return states_.value(entry); }
    // The warnings the file was given in the last run: its state shows a warning icon and the
    // texts as its tooltip. None takes them away.
    void set_warnings(const QString& entry, const QStringList& texts);
    QStringList warnings(const QString& entry) const { return warnings_.value(entry); }

    // Puts the files in the order of their starts, on one time line; those without one go last.
    void sort_by_start();

signals:
    void plan_problem_changed(const QString& problem);
    // The planned starts, ends or gaps differ from the last plan.
    void plan_changed();
    // A typed start that is no date-time, with the user's text.
    void start_refused(const QString& text);

private:
    void follow_inputs();
    void refresh_row(const QString& entry);
    void refresh_state(const QString& entry);
    QString cell_text(int row, FileColumn column) const;
    QVariant tip(int row, FileColumn column) const;
    // The marks: the unreadable file's icon and colour, an overlap's colour, a typed start's bold.
    QVariant look(int row, FileColumn column, int role) const;

    InputListModel& inputs_;
    std::function<JobSettings()> settings_;
    QStringList rows_; // the entries as the views know them
    std::vector<StartRow> plan_;
    QString problem_;
    QTimeZone zone_ = QTimeZone::systemTimeZone(); // the plan's footage zone
    QHash<QString, QString> states_;
    QHash<QString, QStringList> warnings_;
    QTimer plan_timer_;
};

} // namespace korvel
