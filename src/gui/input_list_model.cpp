#include "gui/input_list_model.h"

#include "base/file_system.h"
#include "base/settings.h"
#include "input/file_names.h"
#include "input/input_rules.h"
#include "media/probe.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The same file however its path is spelt.
QString file_key(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

ReadableFn video_readability(const QString& ffprobe) {
    return [ffprobe](const QString& path) {
        // A name that is not UTF-8 is probed through a link in a private folder, as a run
        // opens it.
        QTemporaryDir links;
        QString openable = path;
        if (has_raw_bytes(path)) {
            try {
                openable = openable_paths({path}, links.path()).value(0);
            } catch (const FileError&) {
                return false;
            }
        }
        // A FIFO or a device would hold the probe's thread; they are no videos to stamp anyway.
        if (!QFileInfo(openable).isFile())
            return false;
        const ProbeInfo info = probe_media(ffprobe, openable);
        return info.width.has_value() || !info.codec.isEmpty();
    };
}

QString unreadable_text(const QString& path) {
    return u"不是可读的视频：%1"_s.arg(QFileInfo(display_path(path)).fileName());
}

InputListModel::InputListModel(SettingVar& outdir, ReadableFn readable, QObject* parent)
    : QObject(parent), outdir_(outdir), readable_(std::move(readable)) {
    probe_pool_.setMaxThreadCount(1); // one file at a time: a batch of 500 stays in the background
}

InputListModel::~InputListModel() {
    ++*generation_;
    probe_pool_.waitForDone();
}

QStringList InputListModel::unreadable_entries() const {
    QStringList found;
    for (const QString& entry : entries_)
        if (unreadable_.contains(entry))
            found << entry;
    return found;
}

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
    QStringList fresh;
    for (const QString& path : found)
        if (!listed.contains(file_key(path)))
            fresh << path;
    entries_ << fresh;
    emit added();
    probe(fresh);
    if (!collected.skipped.isEmpty())
        emit skipped(collected.skipped);
    return true;
}

void InputListModel::probe(const QStringList& fresh) {
    if (!readable_)
        return;
    const unsigned long long generation = generation_->load();
    for (const QString& entry : fresh) {
        ++probes_pending_;
        probe_pool_.start([this, entry, generation, readable = readable_, current = generation_] {
            const bool skipped = current->load() != generation;
            const bool ok = skipped || readable(entry);
            QMetaObject::invokeMethod(
                this, [this, entry, generation, ok] { take_probe(entry, generation, ok); },
                Qt::QueuedConnection);
        });
    }
}

void InputListModel::take_probe(const QString& entry, unsigned long long generation,
                                bool readable) {
    --probes_pending_;
    if (readable || generation != generation_->load() || !entries_.contains(entry))
        return;
    unreadable_.insert(entry);
    emit marked_unreadable(entry);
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
    unreadable_.clear();
    ++*generation_;
    emit cleared();
}

void InputListModel::remove_rows(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return row < 0 || row >= entries_.size(); });
    if (rows.isEmpty())
        return;
    for (const int row : rows)
        unreadable_.remove(entries_.takeAt(row));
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

void InputListModel::type_outdir(const QString& text) {
    outdir_auto_ = text.trimmed().isEmpty();
}

void InputListModel::auto_set_outdir_from_source(const QString& source) {
    if (!outdir_auto_)
        return;
    if (const std::optional<QString> outdir = auto_outdir_for_source(source))
        outdir_.set(*outdir);
}

} // namespace korvel
