#include "gui/input_list_model.h"

#include "base/settings.h"
#include "input/input_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

namespace korvel {

namespace {

// The same file however its path is spelt.
QString file_key(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

InputListModel::InputListModel(SettingVar& outdir, QObject* parent)
    : QObject(parent), outdir_(outdir) {}

bool InputListModel::add(const QStringList& paths) {
    CollectedInputs collected;
    try {
        collected = collect_inputs(paths);
    } catch (const FolderListError&) {
        return false; // a folder that cannot be listed drops the whole addition
    }
    const QStringList& found = collected.files;
    QSet<QString> listed;
    for (const QString& entry : entries_)
        listed.insert(file_key(entry));
    // A file listed twice would become two jobs writing one output file.
    for (const QString& path : found)
        if (!listed.contains(file_key(path)))
            entries_ << path;
    emit added();
    if (!collected.skipped.isEmpty())
        emit skipped(collected.skipped);
    return true;
}

void InputListModel::add_files(const QStringList& chosen) {
    if (chosen.isEmpty())
        return;
    QStringList native;
    for (const QString& path : chosen)
        native << QDir::toNativeSeparators(path);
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
    emit cleared();
}

void InputListModel::remove_rows(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return row < 0 || row >= entries_.size(); });
    if (rows.isEmpty())
        return;
    for (const int row : rows)
        entries_.removeAt(row);
    emit rows_removed(rows);
}

void InputListModel::choose_outdir(const QString& folder) {
    if (folder.isEmpty())
        return;
    outdir_.set(QDir::toNativeSeparators(folder));
    outdir_auto_ = false;
}

void InputListModel::drop_outdir(const QStringList& paths) {
    // Only the first item counts, and only when it is a folder.
    if (paths.isEmpty() || !QFileInfo(paths.first()).isDir())
        return;
    outdir_.set(paths.first());
    outdir_auto_ = false;
}

void InputListModel::auto_set_outdir_from_source(const QString& source) {
    if (!outdir_auto_)
        return;
    const std::optional<QString> outdir = auto_outdir_for_source(source);
    if (!outdir)
        return;
    outdir_.set(*outdir);
    QDir().mkpath(*outdir); // a failure is met again, and reported, when a run starts
}

} // namespace korvel
