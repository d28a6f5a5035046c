/*
 * Feeds the table of input files. It keeps its own copy of the input list's entries, computes a
 * plan of starts for them and answers the view from both. Signals of the input list change the
 * rows first and then lead to a new plan. Edits go the other way: a typed start or a sort is
 * handed to the input list, and the table follows that list's signals. Plan rows belong to table
 * rows by position, while states and warnings are kept by entry and so survive a new order.
 */
#include "gui/file_table_model.h"

#include "gui/file_table_plan.h"
#include "gui/input_list_model.h"
#include "input/file_names.h"
#include "timetext/dtparse.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QMimeData>
#include <QStyle>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr QRgb WARNING_COLOUR = 0xB00020;
const QString ROWS_MIME = u"application/x-korvel-file-rows"_s;

int column_of(FileColumn column) {
    return static_cast<int>(column);
}

// A position on one time line, for ordering starts: an instant with an offset by its offset, one
// without by the zone's rules, else its wall time as if it were UTC.
long long time_line_ms(const Instant& instant, const QTimeZone& zone) {
    if (const std::optional<QDateTime> utc = instant_in_utc(instant, zone))
        return utc->toMSecsSinceEpoch();
    // Built from whole seconds, so two wall times within the same second get equal keys and the
    // stable sort leaves them in list order.
    const QDateTime wall(QDate(instant.year, instant.month, instant.day),
                         QTime(instant.hour, instant.minute, instant.second), QTimeZone::utc());
    return wall.toMSecsSinceEpoch();
}

} // namespace

// The entries are copied before any signal is connected, so files listed earlier have their rows
// without an added signal, and the replan at the end gives them their starts.
FileTableModel::FileTableModel(InputListModel& inputs, std::function<JobSettings()> settings,
                               QObject* parent)
    : QAbstractTableModel(parent), inputs_(inputs), settings_(std::move(settings)),
      rows_(inputs.entries()) {
    plan_timer_.setSingleShot(true);
    plan_timer_.setInterval(PLAN_DELAY_MS);
    connect(&plan_timer_, &QTimer::timeout, this, &FileTableModel::replan);
    follow_inputs();
    replan();
}

void FileTableModel::follow_inputs() {
    connect(&inputs_, &InputListModel::added, this, [this] {
        // New entries are taken to stand at the end: with 3 rows and 5 entries, rows 3 to 4 are
        // announced. When the list has not grown, no rows are inserted but the plan is still made
        // again.
        const QStringList& entries = inputs_.entries();
        if (entries.size() > rows_.size()) {
            beginInsertRows({}, static_cast<int>(rows_.size()),
                            static_cast<int>(entries.size()) - 1);
            rows_ = entries;
            endInsertRows();
        }
        replan();
    });
    connect(&inputs_, &InputListModel::rows_removed, this, [this](const QList<int>& rows) {
        // This order keeps the numbers still to come valid: for 4 and 1, taking out row 4 leaves
        // row 1 where it was.
        for (const int row : rows) { // from the last to the first
            beginRemoveRows({}, row, row);
            // Must come before the next line, where takeAt drops the entry from rows_.
            warnings_.remove(rows_.at(row));
            states_.remove(rows_.takeAt(row));
            endRemoveRows();
        }
        replan();
    });
    connect(&inputs_, &InputListModel::cleared, this, [this] {
        beginResetModel();
        rows_.clear();
        plan_.clear();
        states_.clear();
        warnings_.clear();
        endResetModel();
        replan();
    });
    // The selection and the cell being looked at follow their file.
    connect(&inputs_, &InputListModel::reordered, this, [this] {
        // Persistent indexes are moved by entry. rows_ must keep the old order until each one's
        // new place has been looked up: if a file goes from row 1 to row 0, its index on row 1 is
        // found at 0 in the new entries. Replacing rows_ earlier would map every index to itself.
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        const QStringList& entries = inputs_.entries();
        QModelIndexList after;
        for (const QModelIndex& index : before)
            after << this->index(static_cast<int>(entries.indexOf(rows_.value(index.row()))),
                                 index.column());
        rows_ = entries;
        changePersistentIndexList(before, after);
        emit layoutChanged();
        replan();
    });
    connect(&inputs_, &InputListModel::manual_changed, this, [this] { replan(); });
    // The file's own row is refreshed at once; the plan waits for the timer, so that facts
    // arriving close together share one pass.
    connect(&inputs_, &InputListModel::facts_read, this, [this](const QString& entry) {
        refresh_row(entry);
        schedule_replan();
    });
}

void FileTableModel::refresh_row(const QString& entry) {
    const auto row = static_cast<int>(rows_.indexOf(entry));
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, FILE_COLUMN_COUNT - 1));
}

void FileTableModel::schedule_replan() {
    // A running timer is not started again, so a steady stream of facts cannot keep putting the
    // plan off.
    if (!plan_timer_.isActive())
        plan_timer_.start();
}

// Makes the whole plan anew from the current settings, facts and manual starts. If the settings
// give no inputs or an instant falls out of range, the plan ends up empty and the problem text is
// what remains to show.
void FileTableModel::replan() {
    TablePlanInputs read = table_plan_inputs(settings_());
    QString problem = read.problem;
    std::vector<StartRow> plan;
    if (read.inputs) {
        read.inputs->manual = inputs_.manual_starts();
        // Kept for sort_by_start, which must order the starts by the same zone as the plan.
        zone_ = read.inputs->rules.zone;
        try {
            plan = plan_starts(inputs_.all_facts(), *read.inputs);
        } catch (const InstantRangeError& e) {
            problem = QString::fromUtf8(e.what());
        }
    }
    // Compared before the move below empties the new plan. The signal follows the assignment, so
    // its receivers find the new plan in place.
    const bool changed = plan != plan_;
    plan_ = std::move(plan);
    if (changed)
        emit plan_changed();
    if (!rows_.isEmpty())
        emit dataChanged(index(0, column_of(FileColumn::Start)),
                         index(static_cast<int>(rows_.size()) - 1, column_of(FileColumn::Gap)));
    // Sent on a change only, which includes the return to an empty text once the problem is gone.
    if (problem != problem_) {
        problem_ = problem;
        emit plan_problem_changed(problem_);
    }
}

// A valid parent is a cell, and cells of a table have no children.
int FileTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FILE_COLUMN_COUNT;
}

QString FileTableModel::cell_text(int row, FileColumn column) const {
    const QString& entry = rows_[row];
    // The plan can be shorter than the rows: it is empty after a problem, and lags behind between
    // the insertion of rows and the replan after it. Planned columns are then blank.
    const StartRow* planned = row < static_cast<int>(plan_.size()) ? &plan_[row] : nullptr;
    switch (column) {
    case FileColumn::File:
        return display_path(entry); // a name that is not UTF-8 readably, as its output is named
    case FileColumn::Duration: {
        const std::optional<double> duration = inputs_.facts(entry).duration;
        return duration ? table_duration_text(*duration) : QString();
    }
    case FileColumn::Start:
        if (!planned)
            return {};
        // A planned file without a start says so, unlike a row with no plan, which stays blank.
        return planned->start ? table_instant_text(*planned->start) : u"无"_s;
    case FileColumn::Source:
        return planned ? start_source_text(planned->source) : QString();
    case FileColumn::End:
        if (planned && planned->outside_calendar)
            return u"超出范围"_s;
        return planned && planned->end ? table_instant_text(*planned->end) : QString();
    case FileColumn::Rate:
        // The normal rate of exactly 1.0 is left blank, so that only a differing clock stands out.
        return planned && planned->rate != 1.0 ? clock_rate_text(planned->rate) : QString();
    case FileColumn::Gap:
        return planned && planned->gap_us ? table_gap_text(*planned->gap_us) : QString();
    case FileColumn::State:
        return states_.value(entry);
    }
    return {};
}

QVariant FileTableModel::tip(int row, FileColumn column) const {
    const QString& entry = rows_[row];
    if (column == FileColumn::File)
        return inputs_.unreadable(entry) ? unreadable_text(entry) : display_path(entry);
    if (column == FileColumn::State)
        return warnings_.contains(entry) ? QVariant(warnings_.value(entry).join(u'\n'))
                                         : QVariant();
    const bool planned = row < static_cast<int>(plan_.size());
    // The plan's note explains the start, so it shows on Start and Source; on End it shows only
    // where that cell reports a time beyond the calendar.
    const bool noted = planned && !plan_[row].note.isEmpty() &&
                       (column == FileColumn::Start || column == FileColumn::Source ||
                        (column == FileColumn::End && plan_[row].outside_calendar));
    return noted ? QVariant(plan_[row].note) : QVariant();
}

QVariant FileTableModel::look(int row, FileColumn column, int role) const {
    const bool unreadable = column == FileColumn::File && inputs_.unreadable(rows_[row]);
    const bool warned = column == FileColumn::State && warnings_.contains(rows_[row]);
    const StartRow* planned = row < static_cast<int>(plan_.size()) ? &plan_[row] : nullptr;
    switch (role) {
    case Qt::AccessibleDescriptionRole:
        // The warnings are given as text too, since the icon alone tells a screen reader nothing.
        if (warned)
            return warnings_.value(rows_[row]).join(u'\n');
        return unreadable ? QVariant(unreadable_text(rows_[row])) : QVariant();
    case Qt::DecorationRole:
        return unreadable || warned
                   ? QVariant(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
                   : QVariant();
    case Qt::ForegroundRole: {
        // A gap below zero means the files overlap; a gap of exactly zero is not coloured.
        const bool overlap =
            column == FileColumn::Gap && planned && planned->gap_us && *planned->gap_us < 0;
        const bool beyond = column == FileColumn::End && planned && planned->outside_calendar;
        return unreadable || overlap || beyond ? QVariant(QBrush(QColor(WARNING_COLOUR)))
                                               : QVariant();
    }
    case Qt::FontRole: {
        // Bold sets a start typed by the user apart from one found by other means.
        if (column != FileColumn::Start || !planned || planned->source != StartSource::Manual)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    default:
        return {};
    }
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const auto column = static_cast<FileColumn>(index.column());
    // The editor opens with the very text the cell shows, which setData relies on to recognise a
    // start left unchanged.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell_text(index.row(), column);
    if (role == Qt::ToolTipRole)
        return tip(index.row(), column);
    return look(index.row(), column, role);
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    // The titles must stand in the order of the FileColumn values, because the section number
    // picks the title.
    static const QStringList titles{u"文件"_s, u"时长"_s, u"开始"_s, u"来源"_s,
                                    u"结束"_s, u"速率"_s, u"间隔"_s, u"状态"_s};
    return titles.value(section);
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == column_of(FileColumn::Start))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Takes a typed start for the Start column. The cell is not announced here: the plan made on the
// input list's manual_changed signal does that.
bool FileTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_.size() ||
        index.column() != column_of(FileColumn::Start))
        return false;
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        // An emptied cell withdraws the manual start instead of being parsed.
        inputs_.set_manual_start(index.row(), std::nullopt);
        return true;
    }
    // The shown start left as it was is no typed start.
    if (text == cell_text(index.row(), FileColumn::Start))
        return false;
    try {
        // dtparse throws before set_manual_start is entered, so a refused text leaves the earlier
        // start as it was.
        inputs_.set_manual_start(index.row(), dtparse(text));
    } catch (const TimeParseError&) {
        // Told once the editor has closed, so that the box takes no focus from a live editor.
        QMetaObject::invokeMethod(
            this, [this, text] { emit start_refused(text); }, Qt::QueuedConnection);
        return false;
    }
    return true;
}

QStringList FileTableModel::mimeTypes() const {
    return {ROWS_MIME};
}

QMimeData* FileTableModel::mimeData(const QModelIndexList& indexes) const {
    // A selected row brings one index for each of its cells, so rows are gathered once each and
    // sorted: cells of rows 4 and 1 become "1,4".
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList texts;
    for (const int row : rows)
        texts << QString::number(row);
    auto* data = new QMimeData;
    data->setData(ROWS_MIME, texts.join(u',').toLatin1());
    return data;
}

QList<int> FileTableModel::dragged_rows(const QMimeData* data) {
    QList<int> rows;
    if (!data || !data->hasFormat(ROWS_MIME))
        return rows;
    // Pieces that are no number are skipped; empty data splits into one empty piece and so gives
    // no rows. The numbers are not compared with the table's size here.
    for (const QString& text : QString::fromLatin1(data->data(ROWS_MIME)).split(u',')) {
        bool ok = false;
        const int row = text.toInt(&ok);
        if (ok)
            rows << row;
    }
    return rows;
}

namespace {

// Keeps a file's value, an empty one as none; whether anything changed.
template <typename Value>
bool keep(QHash<QString, Value>& values, const QString& entry, const Value& value) {
    // A missing entry reads as an empty value, so clearing what was never set counts as no change.
    if (values.value(entry) == value)
        return false;
    if (value.isEmpty())
        values.remove(entry);
    else
        values.insert(entry, value);
    return true;
}

} // namespace

void FileTableModel::set_state(const QString& entry, const QString& text) {
    // An empty state clears the file's warnings as well. This runs ahead of the test below, where
    // a changed state would cut the evaluation short and leave the warnings standing.
    const bool warned = text.isEmpty() && keep(warnings_, entry, QStringList());
    if (keep(states_, entry, text) || warned)
        refresh_state(entry);
}

void FileTableModel::set_warnings(const QString& entry, const QStringList& texts) {
    if (keep(warnings_, entry, texts))
        refresh_state(entry);
}

void FileTableModel::refresh_state(const QString& entry) {
    const auto row = static_cast<int>(rows_.indexOf(entry));
    // The entry may have left the list meanwhile; then there is no cell to announce.
    if (row >= 0) {
        const QModelIndex cell = index(row, column_of(FileColumn::State));
        emit dataChanged(cell, cell);
    }
}

void FileTableModel::sort_by_start() {
    // A delayed plan may still be waiting on the timer, so the sort makes a current one first.
    replan();
    // Without a plan row for each file, as after a problem, the order stays as it is.
    if (plan_.size() != static_cast<size_t>(rows_.size()))
        return;
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::optional<long long>> keys;
    keys.reserve(plan_.size());
    for (const StartRow& row : plan_)
        keys.push_back(row.start ? std::optional(time_line_ms(*row.start, zone_)) : std::nullopt);
    // Files without a start go last, and ties keep their order. Keys 20, none, 10 give the row
    // order 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        if (!keys[a] || !keys[b])
            return keys[a].has_value() && !keys[b].has_value();
        return *keys[a] < *keys[b];
    });
    QStringList entries;
    for (const int row : order)
        entries << rows_[row];
    // rows_ is left alone here; the reordered signal changes it and moves the selection along.
    inputs_.reorder(entries);
}

} // namespace korvel
