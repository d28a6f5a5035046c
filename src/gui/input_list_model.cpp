/*
 * Holds the list of input files with what is known of each: its reading, its typed start and its
 * id. Added paths are collected and announced, then read one by one on a background thread; each
 * answer comes back through the event loop to the model's own thread, where keep_reading stores
 * it. Readings, typed starts and ids are keyed by the entry's text, so moving rows touches only
 * `entries_`. The generation and the ids decide whether a late answer still belongs to the list.
 * The output folder follows the added sources until the user chooses one.
 */
#include "gui/input_list_model.h"
#include "gui/probe_memo.h"

#include "base/file_system.h"
#include "base/settings.h"
#include "input/file_names.h"
#include "input/input_rules.h"
#include "media/probe.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace korvel {

// The returned function holds copies of all it needs, so it can run on the pool's thread without
// touching the model. reread_changed also calls it directly.
ReadFn video_reading(const QString& ffprobe, ProbeFn probe, std::shared_ptr<ProbeMemo> memo) {
    if (!probe)
        probe = probe_media;
    return [ffprobe, probe = std::move(probe), memo = std::move(memo)](const QString& path) {
        FileReading reading;
        reading.facts.path = path;
        // A name that is not UTF-8 is probed through a link in a private folder, as a run
        // opens it.
        std::optional<OpenablePath> opened;
        // `opened` lives until the function returns, so the path it gives stays usable for the
        // whole probe.
        try {
            opened.emplace(path);
        } catch (const FileError&) {
            return reading;
        }
        const QString& openable = opened->path();
        // A FIFO or a device would hold the probe's thread; they are no videos to stamp anyway.
        if (!QFileInfo(openable).isFile())
            return reading;
        // Taken before the probe: a file that changes while it is probed keeps the older stamp,
        // and reread_changed then reads it again.
        reading.stamp = source_stamp(path);
        const auto probe_now = [&] { return probe(ffprobe, openable); };
        std::shared_ptr<const ProbeInfo> info =
            memo ? memo->get(path, probe_now) : std::make_shared<const ProbeInfo>(probe_now());
        // Either a width or a codec name is enough to count as a video.
        reading.readable = info->width.has_value() || !info->codec.isEmpty();
        // The name's clock and the sidecar beside it are read by the name as listed.
        reading.facts = file_facts(path, *info);
        reading.probed = std::move(info);
        return reading;
    };
}

QString unreadable_text(const QString& path) {
    return u"不是可读的视频：%1"_s.arg(QFileInfo(display_path(path)).fileName());
}

InputListModel::InputListModel(SettingVar& outdir, ReadFn read, QObject* parent)
    : QObject(parent), outdir_(outdir), read_(std::move(read)) {
    probe_pool_.setMaxThreadCount(1); // one file at a time: a batch of 500 stays in the background
}

InputListModel::~InputListModel() {
    // Raising the generation first makes the queued tasks skip their reading, so the wait lasts no
    // longer than the file being read now. The wait itself is needed because the tasks use `this`.
    ++*generation_;
    probe_pool_.waitForDone();
}

QStringList InputListModel::unreadable_entries() const {
    QStringList found;
    for (const QString& entry : entries_)
        if (unreadable(entry))
            found << entry;
    return found;
}

// An entry not yet read gives facts that hold only its path.
FileFacts InputListModel::facts(const QString& entry) const {
    FileFacts known;
    known.path = entry;
    const auto found = readings_.constFind(entry);
    return found != readings_.constEnd() ? found->facts : known;
}

std::vector<FileFacts> InputListModel::all_facts() const {
    std::vector<FileFacts> all;
    all.reserve(entries_.size());
    for (const QString& entry : entries_)
        all.push_back(facts(entry));
    return all;
}

std::vector<InputEntry> InputListModel::listed() const {
    std::vector<InputEntry> all;
    all.reserve(entries_.size());
    for (const QString& entry : entries_) {
        InputEntry listed{id_of(entry), entry, std::nullopt, manual_start(entry)};
        if (const auto found = readings_.constFind(entry); found != readings_.constEnd())
            listed.reading = *found;
        all.push_back(std::move(listed));
    }
    return all;
}

// Reads in the caller's thread and returns when all are done. Entries without a reading are passed
// over, since they have nothing to compare.
int InputListModel::reread_changed() {
    if (!read_)
        return 0;
    int reread = 0;
    for (const QString& entry : std::as_const(entries_)) {
        const auto found = readings_.constFind(entry);
        if (found == readings_.constEnd() || found->stamp == source_stamp(entry))
            continue;
        keep_reading(entry, read_(entry));
        ++reread;
    }
    return reread;
}

std::optional<Instant> InputListModel::manual_start(const QString& entry) const {
    const auto found = manual_.constFind(entry);
    if (found == manual_.constEnd())
        return std::nullopt;
    return *found;
}

std::vector<std::optional<Instant>> InputListModel::manual_starts() const {
    std::vector<std::optional<Instant>> starts;
    starts.reserve(entries_.size());
    for (const QString& entry : entries_)
        starts.push_back(manual_start(entry));
    return starts;
}

void InputListModel::set_manual_start(int row, const std::optional<Instant>& start) {
    if (row < 0 || row >= entries_.size())
        return;
    const QString& entry = entries_[row];
    // Setting the same start again emits nothing, so `manual_changed` always means a real change.
    if (manual_start(entry) == start)
        return;
    if (start)
        manual_.insert(entry, *start);
    else
        manual_.remove(entry);
    emit manual_changed(entry);
}

// Returns true when the paths could be collected, even if they brought no new file.
bool InputListModel::add(const QStringList& paths) {
    CollectedInputs collected;
    try {
        // A file listed twice would become two jobs writing one output file.
        collected = collect_inputs(paths, entries_);
    } catch (const FolderListError&) {
        return false; // a folder that cannot be listed drops the whole addition
    }
    const QStringList& fresh = collected.files;
    entries_ << fresh;
    for (const QString& entry : fresh) {
        // `last_id_` only rises, so a file removed and added again gets a new id.
        ids_.insert(entry, ++last_id_);
        paths_.insert(last_id_, entry);
    }
    // Announced before the probes start, so that listeners know the rows before a reading arrives
    // for them.
    emit added();
    probe(fresh);
    if (!collected.skipped.isEmpty())
        emit skipped(collected.skipped);
    return true;
}

void InputListModel::probe(const QStringList& fresh) {
    if (!read_)
        return;
    const unsigned long long generation = generation_->load();
    for (const QString& entry : fresh) {
        ++probes_pending_;
        const EntryId id = id_of(entry);
        // The task takes copies of the reader and of the shared generation counter; it uses `this`
        // only as the address for the queued answer. The lists are thus changed in the model's
        // thread alone and need no lock.
        probe_pool_.start([this, entry, id, generation, read = read_, current = generation_] {
            // A file of a list cleared since is not read; its answer is dropped.
            const FileReading reading = current->load() == generation ? read(entry) : FileReading{};
            QMetaObject::invokeMethod(
                this,
                [this, entry, id, generation, reading] {
                    take_probe(entry, id, generation, reading);
                },
                Qt::QueuedConnection);
        });
    }
}

void InputListModel::take_probe(const QString& entry, EntryId id, unsigned long long generation,
                                const FileReading& reading) {
    // Counted down before the checks, because a dropped answer is also no longer pending.
    --probes_pending_;
    // The entry taken out meanwhile, even if added again, is not the one read.
    if (generation != generation_->load() || id_of(entry) != id)
        return;
    keep_reading(entry, reading);
}

void InputListModel::keep_reading(const QString& entry, const FileReading& reading) {
    // Has to be asked before the insert replaces the old reading; `marked_unreadable` is emitted
    // only when the entry turns unreadable, `facts_read` every time.
    const bool was_unreadable = unreadable(entry);
    readings_.insert(entry, reading);
    if (!reading.readable && !was_unreadable)
        emit marked_unreadable(entry);
    emit facts_read(entry);
}

void InputListModel::forget(const QString& entry) {
    readings_.remove(entry);
    manual_.remove(entry);
    // take() gives the id while removing it, so both directions of the id map are cleared
    // together.
    paths_.remove(ids_.take(entry));
}

void InputListModel::add_files(const QStringList& chosen) {
    if (chosen.isEmpty())
        return;
    QStringList native;
    for (const QString& path : chosen)
        native << QDir::toNativeSeparators(path);
    // Only the first chosen path suggests the output folder, and only when the addition went
    // through.
    if (add(native))
        auto_set_outdir_from_source(native.first());
}

void InputListModel::add_folder(const QString& folder) {
    if (folder.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(folder);
    if (add({native}))
        auto_set_outdir_from_source(native);
}

void InputListModel::add_dropped(const QStringList& paths) {
    if (add(paths) && !paths.isEmpty())
        auto_set_outdir_from_source(paths.first());
}

void InputListModel::clear() {
    entries_.clear();
    readings_.clear();
    manual_.clear();
    ids_.clear();
    paths_.clear();
    // Readings still queued for the old list are skipped, and one already running has its answer
    // dropped. `last_id_` is not reset, so old ids never come back.
    ++*generation_;
    emit cleared();
}

void InputListModel::remove_rows(QList<int> rows) {
    // Falling order keeps the remaining row numbers valid while rows are taken out: of 1 and 3,
    // row 3 goes first. A row named twice would otherwise take its neighbour too. `rows_removed`
    // carries the same falling order.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return row < 0 || row >= entries_.size(); });
    if (rows.isEmpty())
        return;
    for (const int row : rows) {
        forget(entries_.takeAt(row));
    }
    emit rows_removed(rows);
}

namespace {

// The rows that name entries, rising, each once.
QList<int> valid_rows(QList<int> rows, qsizetype count) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([count](int row) { return row < 0 || row >= count; });
    return rows;
}

} // namespace

// `before` counts in the list as it stands before the move; the result is the rows where the moved
// files now are.
QList<int> InputListModel::move_rows(QList<int> rows, int before) {
    rows = valid_rows(std::move(rows), entries_.size());
    if (rows.isEmpty())
        return {};
    before = std::clamp(before, 0, static_cast<int>(entries_.size()));
    QStringList moving;
    for (const int row : rows)
        moving << entries_[row];
    const auto above =
        std::count_if(rows.begin(), rows.end(), [before](int r) { return r < before; });
    QStringList order = entries_;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        order.removeAt(*row);
    // Moved rows above the target leave gaps that pull it up. With A B C D E, rows 0 and 3 and
    // `before` 2, one row lies above, so `at` is 1 and the order becomes B A D C E.
    const int at = before - static_cast<int>(above);
    for (qsizetype i = 0; i < moving.size(); ++i)
        order.insert(at + i, moving[i]);
    reorder(order);
    QList<int> placed;
    for (qsizetype i = 0; i < moving.size(); ++i)
        placed << at + static_cast<int>(i);
    return placed;
}

QList<int> InputListModel::step_rows(QList<int> rows, int step) {
    rows = valid_rows(std::move(rows), entries_.size());
    // The row nearest the end it moves towards goes first, so that a block moves as one: rows 1
    // and 2 of A B C, one up, give B A C and then B C A.
    if (step > 0)
        std::reverse(rows.begin(), rows.end());
    const int direction = step > 0 ? 1 : -1;
    QStringList order = entries_;
    QSet<int> placed;
    // A row stays where the next place is the list's end or a row that moved there before it.
    for (const int row : std::as_const(rows)) {
        const int target = row + direction;
        if (target < 0 || target >= order.size() || placed.contains(target)) {
            // A row that stays also blocks its place, so a selected row behind it stays too
            // instead of swapping with it.
            placed.insert(row);
            continue;
        }
        order.swapItemsAt(row, target);
        placed.insert(target);
    }
    reorder(order);
    QList<int> moved(placed.begin(), placed.end());
    // A QSet has no order of its own; the caller gets the rows rising.
    std::sort(moved.begin(), moved.end());
    return moved;
}

void InputListModel::reorder(const QStringList& order) {
    if (order == entries_)
        return;
    // Accepts only the same entries in another order. Sorted copies are compared, so a list that
    // lacks, adds or doubles an entry is ignored.
    QStringList mine = entries_;
    QStringList theirs = order;
    mine.sort();
    theirs.sort();
    if (mine != theirs)
        return;
    entries_ = order;
    emit reordered();
}

void InputListModel::sort_by_name() {
    QStringList order = entries_;
    // Stable, so that files of the same name from different folders keep their order.
    std::stable_sort(order.begin(), order.end(), [](const QString& a, const QString& b) {
        return natural_less(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    reorder(order);
}

void InputListModel::choose_outdir(const QString& folder) {
    if (folder.isEmpty())
        return;
    outdir_.set(QDir::toNativeSeparators(folder));
    // From now on added sources leave the folder alone, until type_outdir sees an empty text.
    outdir_auto_ = false;
}

void InputListModel::drop_outdir(const QStringList& paths) {
    // Only the first item counts, and only when it is a folder.
    if (paths.isEmpty() || !QFileInfo(paths.first()).isDir())
        return;
    outdir_.set(paths.first());
    outdir_auto_ = false;
}

void InputListModel::type_outdir(const QString& text) {
    // Only sets the flag and leaves the setting alone; a text of blanks alone counts as empty.
    outdir_auto_ = text.trimmed().isEmpty();
}

void InputListModel::auto_set_outdir_from_source(const QString& source) {
    if (!outdir_auto_)
        return;
    // A source that gives no folder leaves the setting as it is.
    if (const std::optional<QString> outdir = auto_outdir_for_source(source))
        outdir_.set(*outdir);
}

} // namespace korvel
