#pragma once

#include "batch/file_facts.h"
#include "batch/run_plan.h"
#include "timetext/instant.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvel {

class ProbeMemo;
class SettingVar;

// What one probe of a file told: whether it is a video that can be read, the facts its clock is
// found from, the probe itself (a run takes it instead of probing again) and the file's size and
// modification time when it was read (a file that differs now is read again).
struct FileReading {
    bool readable = false;
    FileFacts facts;
    std::shared_ptr<const ProbeInfo> probed;
    std::optional<SourceStamp> stamp;
};

// An entry's identity, for as long as the program runs: a file taken out of the list and added
// again is a new entry.
using EntryId = quint64;

// One file of the list: what the table shows, the preview reads and a run plans.
struct InputEntry {
    EntryId id = 0;
    QString path; // as listed; a name that is not UTF-8 keeps its bytes (see file_names.h)
    std::optional<FileReading> reading; // once its reading has answered
    std::optional<Instant> manual;      // the start typed for it
};

// Reads one file; asked off the interface thread.
using ReadFn = std::function<FileReading(const QString& path)>;

// One probe of the file (probe_media unless `probe` is given, through `memo` when given): it is
// readable when it is a regular file in which ffprobe (or the libraries built in) finds a video
// stream.
ReadFn video_reading(const QString& ffprobe, ProbeFn probe = {},
                     std::shared_ptr<ProbeMemo> memo = {});

// The mark of an entry that is no readable video.
QString unreadable_text(const QString& path);

// The input list: the one list of videos that the file table shows, a run processes and the
// preview reads its first frame from, in the order that sets the chain's clocks; the rule that an
// addition sets the output folder beside its first item until the user chooses or types a folder;
// each file read once, off the interface thread, as it is added (its facts, or its mark as no
// readable video); and the starts typed for files, which travel with their file when rows move.
class InputListModel : public QObject {
    Q_OBJECT
public:
    // Without `read`, no entry is probed and none is marked.
    explicit InputListModel(SettingVar& outdir, ReadFn read = {}, QObject* parent = nullptr);
    // Drops the probes still waiting and waits for the one under way.
    ~InputListModel() override;
    InputListModel(const InputListModel&) = delete;
    InputListModel& operator=(const InputListModel&) = delete;

    const QStringList& entries() const { return entries_; }
    // Every entry in the list's order, with what is known of it.
    std::vector<InputEntry> listed() const;
    // The entry's identity while it is listed; 0 for a path not listed.
    EntryId id_of(const QString& entry) const { return ids_.value(entry, 0); }
    // The path of a listed entry; "" once it has left the list.
    QString path_of(EntryId id) const { return paths_.value(id); }
    bool id_listed(EntryId id) const { return paths_.contains(id); }
    // Reads again, now, every entry whose size or modification time differs from its reading's
    // (a file changed since it was added). Gives how many were read again.
    int reread_changed();
    // Whether adding inputs still sets the output folder.
    bool outdir_auto() const { return outdir_auto_; }
    // Whether the probe found the listed file no readable video (false until it has answered).
    bool unreadable(const QString& entry) const {
        const auto found = readings_.constFind(entry);
        return found != readings_.constEnd() && !found->readable;
    }
    // The listed files found unreadable, in the list's order.
    QStringList unreadable_entries() const;
    // How many probes have not answered yet.
    int probes_pending() const { return probes_pending_; }
    // What is known of a listed file: its facts once read, else only its path.
    FileFacts facts(const QString& entry) const;
    std::vector<FileFacts> all_facts() const;
    // Whether the file's reading has answered.
    bool read(const QString& entry) const { return readings_.contains(entry); }

    std::optional<Instant> manual_start(const QString& entry) const;
    // The start typed for each file, by position (none: the file keeps its computed start).
    std::vector<std::optional<Instant>> manual_starts() const;
    // Types a start for the file at `row`, or takes it away (nothing).
    void set_manual_start(int row, const std::optional<Instant>& start);

    // Adds the videos among the paths and in the folders (one level, in name order); a file that
    // is listed already, however its path is spelt, is not added again. Gives false when a folder
    // could not be listed: nothing was added then.
    bool add(const QStringList& paths);
    // The files or the folder a chooser gave ("" or none: cancelled), then the output folder.
    void add_files(const QStringList& chosen);
    void add_folder(const QString& folder);
    // Files and folders dropped on the list, then the output folder.
    void add_dropped(const QStringList& paths);
    void clear();
    void remove_rows(QList<int> rows);
    // Moves the rows, keeping their order, to stand before the entry now at `before` (the end
    // when it is the row count). Gives their new positions.
    QList<int> move_rows(QList<int> rows, int before);
    // Moves each row one place up (step -1) or down (+1), as far as the list's end allows.
    QList<int> step_rows(QList<int> rows, int step);
    // Puts the entries in this order; it must hold the same entries.
    void reorder(const QStringList& order);
    void sort_by_name();

    // The output folder chosen in a chooser ("": cancelled) or dropped on its entry: the
    // automatic folder ends.
    void choose_outdir(const QString& folder);
    void drop_outdir(const QStringList& paths);
    // The user typed into the output folder's entry: a folder typed ends the automatic one,
    // an entry emptied brings it back.
    void type_outdir(const QString& text);
    // Names the folder beside the source; it is made when a run starts.
    void auto_set_outdir_from_source(const QString& source);

signals:
    // After each addition, also one that listed nothing new; the new entries are at the end.
    void added();
    void rows_removed(const QList<int>& rows); // from the last row to the first
    // The inputs of an addition that were not added, each a line naming it and why.
    void skipped(const QStringList& lines);
    void cleared();
    // The probe found the listed file no readable video.
    void marked_unreadable(const QString& entry);
    // The listed file's reading answered (after marked_unreadable when it is no video).
    void facts_read(const QString& entry);
    // The same entries stand in another order.
    void reordered();
    // A start was typed for a file or taken away.
    void manual_changed(const QString& entry);

private:
    void probe(const QStringList& fresh);
    void take_probe(const QString& entry, EntryId id, unsigned long long generation,
                    const FileReading& reading);
    // Keeps a reading that answered for a listed entry, and says so.
    void keep_reading(const QString& entry, const FileReading& reading);
    void forget(const QString& entry);

    SettingVar& outdir_;
    QStringList entries_;
    bool outdir_auto_ = true;
    ReadFn read_;
    QHash<QString, FileReading> readings_; // by entry, once read
    QHash<QString, EntryId> ids_;
    QHash<EntryId, QString> paths_;
    EntryId last_id_ = 0;
    QHash<QString, Instant> manual_;
    // Clearing the list raises it: probes of the files before are skipped, their answers dropped.
    std::shared_ptr<std::atomic<unsigned long long>> generation_ =
        std::make_shared<std::atomic<unsigned long long>>(0);
    int probes_pending_ = 0;
    // Last: its thread ends before the members it answers into.
    QThreadPool probe_pool_;
};

} // namespace korvel
