// The input list and the output folder.
#include "app/app.h"

#include "gui/dialogs.h"
#include "gui/drop_targets.h"
#include "gui/input_list_block.h"
#include "gui/main_view.h"
#include "input/input_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QSet>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The same file however its path is spelt.
QString file_key(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void App::add_files() {
    const QStringList paths = dialogs_.pick_files(
        root_, u"添加视频文件"_s,
        {{u"Video"_s, {u"*.mp4"_s, u"*.mov"_s, u"*.mkv"_s, u"*.avi"_s}}, {u"All"_s, {u"*"_s}}});
    if (paths.isEmpty())
        return;
    QStringList native;
    for (const QString& path : paths)
        native << QDir::toNativeSeparators(path);
    if (add_to_list(native))
        auto_set_outdir_from_source(native.first());
}

void App::add_folder() {
    const QString folder = dialogs_.pick_folder(root_, u"添加视频文件夹"_s);
    if (folder.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(folder);
    if (add_to_list({native}))
        auto_set_outdir_from_source(native);
}

bool App::add_to_list(const QStringList& paths) {
    QStringList found;
    try {
        found = normalize_files(paths);
    } catch (const FolderListError&) {
        return false; // a folder that cannot be listed drops the whole addition
    }
    FileListWidget* list = view_->inputs->list_files;
    QSet<QString> listed;
    for (const QString& entry : list->entries())
        listed.insert(file_key(entry));
    // A file listed twice would become two jobs writing one output file.
    for (const QString& path : found)
        if (!listed.contains(file_key(path)))
            list->addItem(path);
    files_ = list->entries();
    invalidate_preview_cache();
    if (!files_.isEmpty() && !preview_open())
        open_preview();
    on_any_change();
    return true;
}

void App::clear_list() {
    view_->inputs->list_files->clear();
    files_.clear();
    invalidate_preview_cache();
    on_any_change();
}

void App::remove_selected() {
    FileListWidget* list = view_->inputs->list_files;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    for (QListWidgetItem* item : selected)
        delete list->takeItem(list->row(item));
    files_ = list->entries();
    on_any_change();
}

void App::on_drop_files(const QStringList& paths) {
    if (add_to_list(paths) && !paths.isEmpty())
        auto_set_outdir_from_source(paths.first());
}

void App::pick_outdir() {
    const QString folder = dialogs_.pick_folder(root_, u"选择输出文件夹"_s);
    if (folder.isEmpty())
        return;
    settings_.var_outdir.set(QDir::toNativeSeparators(folder));
    outdir_auto_ = false;
}

void App::on_drop_outdir(const QStringList& paths) {
    // Only the first item counts, and only when it is a folder.
    if (paths.isEmpty() || !QFileInfo(paths.first()).isDir())
        return;
    settings_.var_outdir.set(paths.first());
    outdir_auto_ = false;
}

void App::auto_set_outdir_from_source(const QString& source) {
    if (!outdir_auto_)
        return;
    const std::optional<QString> outdir = auto_outdir_for_source(source);
    if (!outdir)
        return;
    settings_.var_outdir.set(*outdir);
    QDir().mkpath(*outdir); // a failure is met again, and reported, when a run starts
}

} // namespace korvel
