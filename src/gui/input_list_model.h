#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace korvel {

class SettingVar;

// Whether a file is a video that can be read; asked off the interface thread.
using ReadableFn = std::function<bool(const QString& path)>;

// Whether the file is a regular file in which ffprobe (or the libraries built in) finds a video
// stream.
ReadableFn video_readability(const QString& ffprobe);

// The mark of an entry that is no readable video.
QString unreadable_text(const QString& path);

// The input list: the one list of videos that the list widget shows, a run processes and the
// preview reads its first frame from; the rule that an addition sets the output folder beside
// its first item until the user chooses or types a folder; and the files found unreadable, each
// probed on a thread of its own as it is added.
class InputListModel : public QObject {
    Q_OBJECT
public:
    // Without `readable`, no entry is probed and none is marked.
    explicit InputListModel(SettingVar& outdir, ReadableFn readable = {},
                            QObject* parent = nullptr);
    // Drops the probes still waiting and waits for the one under way.
    ~InputListModel() override;
    InputListModel(const InputListModel&) = delete;
    InputListModel& operator=(const InputListModel&) = delete;

    const QStringList& entries() const { return entries_; }
    // Whether adding inputs still sets the output folder.
    bool outdir_auto() const { return outdir_auto_; }
    // Whether the probe found the listed file no readable video (false until it has answered).
    bool unreadable(const QString& entry) const { return unreadable_.contains(entry); }
    // The listed files found unreadable, in the list's order.
    QStringList unreadable_entries() const;
    // How many probes have not answered yet.
    int probes_pending() const { return probes_pending_; }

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

private:
    void probe(const QStringList& fresh);
    void take_probe(const QString& entry, unsigned long long generation, bool readable);

    SettingVar& outdir_;
    QStringList entries_;
    bool outdir_auto_ = true;
    ReadableFn readable_;
    QSet<QString> unreadable_;
    // Clearing the list raises it: probes of the files before are skipped, their answers dropped.
    std::shared_ptr<std::atomic<unsigned long long>> generation_ =
        std::make_shared<std::atomic<unsigned long long>>(0);
    int probes_pending_ = 0;
    // Last: its thread ends before the members it answers into.
    QThreadPool probe_pool_;
};

} // namespace korvel
