#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

namespace korvel {

class SettingVar;

// The input list: the one list of videos that the list widget shows, a run processes and the
// preview reads its first frame from; and the rule that an addition sets the output folder
// beside its first item until the user chooses a folder.
class InputListModel : public QObject {
    Q_OBJECT
public:
    explicit InputListModel(SettingVar& outdir, QObject* parent = nullptr);

    const QStringList& entries() const { return entries_; }
    // Whether adding inputs still sets the output folder.
    bool outdir_auto() const { return outdir_auto_; }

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
    void auto_set_outdir_from_source(const QString& source);

signals:
    // After each addition, also one that listed nothing new; the new entries are at the end.
    void added();
    void rows_removed(const QList<int>& rows); // from the last row to the first
    // The inputs of an addition that were not added, each a line naming it and why.
    void skipped(const QStringList& lines);
    void cleared();

private:
    SettingVar& outdir_;
    QStringList entries_;
    bool outdir_auto_ = true;
};

} // namespace korvel
