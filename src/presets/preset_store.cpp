/*
 * Stores named presets as JSON files and turns the window's preset commands into outcomes for it
 * to show. Typed or selected text goes through sanitize_preset_name on its way to a path, so
 * saving, applying and deleting reach the same file for the same text. The commands sit on top of
 * save, remove and apply_param_config, which throw, and put the caught text into an error message.
 * The store keeps only the state location and works out the folder and the list again on each
 * call.
 */
#include "presets/preset_store.h"

#include "base/json_text.h"
#include "presets/param_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

bool is_forbidden(QChar c) {
    // With both slashes in this set, a typed name cannot point into another folder.
    return QStringView(u"\\/:*?\"<>|").contains(c);
}

// White space as Unicode counts it, with the information separators U+001C to U+001F.
bool is_space(QChar c) {
    return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F);
}

QString trimmed_of_space(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // For text that is all white space, begin reaches end here, the second loop never runs and the
    // result is empty.
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Replaces every run of characters matching `in_run` with `replacement`.
template <typename Predicate>
QString collapse_runs(const QString& text, Predicate in_run, QChar replacement) {
    QString result;
    result.reserve(text.size());
    bool in = false;
    for (QChar c : text) {
        if (in_run(c)) {
            if (!in)
                result += replacement;
            in = true;
        } else {
            result += c;
            in = false;
        }
    }
    return result;
}

QString first_code_points(const QString& text, qsizetype count) {
    qsizetype i = 0;
    // Counts code points, not UTF-16 units: a surrogate pair moves i by 2 but counts once, so the
    // cut never splits a pair. A lone surrogate counts as one.
    for (qsizetype taken = 0; taken < count && i < text.size(); ++taken)
        i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                                : 1;
    return text.left(i);
}

bool before_in_list(const QString& a, const QString& b) {
    const QString favourite = u"默认"_s;
    if ((a == favourite) != (b == favourite))
        return a == favourite;
    // Compares UCS-4 values because UTF-16 units would put characters above U+FFFF, stored as
    // surrogates, before those from U+E000 to U+FFFF.
    const QList<uint> ka = a.toLower().toUcs4();
    const QList<uint> kb = b.toLower().toUcs4();
    if (ka != kb)
        return std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end());
    // Names that differ only in case fall back to their exact code points, "ABC" before "abc", so
    // their order does not depend on how the folder lists them.
    const QList<uint> ra = a.toUcs4();
    const QList<uint> rb = b.toUcs4();
    return std::lexicographical_compare(ra.begin(), ra.end(), rb.begin(), rb.end());
}

QString what_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

PresetMessage message(PresetMessage::Box box, const QString& title, const QString& text) {
    return PresetMessage{box, title, text};
}

} // namespace

QString sanitize_preset_name(const QString& text) {
    QString name = trimmed_of_space(text);
    name = collapse_runs(name, is_forbidden, u'_');
    name = trimmed_of_space(collapse_runs(name, is_space, u' '));
    if (name.isEmpty())
        name = u"未命名"_s;
    return first_code_points(name, PRESET_NAME_MAX_LENGTH);
}

nlohmann::ordered_json read_preset_file(const QString& path) {
    return read_json_file(path, PRESET_FILE_LIMIT);
}

PresetNamePrompt preset_name_prompt(const QString& selection) {
    return {u"保存参数方案"_s, u"请输入方案名称："_s, selection.trimmed()};
}

PresetStore::PresetStore(StateLocation location) : location_(std::move(location)) {}

QString PresetStore::preset_dir() const {
    QString dir =
        path_join(location_.platform, path_dirname(location_.platform, state_file_path(location_)),
                  u"presets"_s);
    // Runs on every call, so even listing or looking up a preset creates the folder.
    location_.make_folders(dir);
    return dir;
}

QString PresetStore::preset_path(const QString& text) const {
    return path_join(location_.platform, preset_dir(), sanitize_preset_name(text) + u".json"_s);
}

QStringList PresetStore::list_presets() const {
    const QStringList entries =
        QDir(preset_dir())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList names;
    for (const QString& entry : entries) {
        // The ending is matched in any case, and the 5 characters cut below are its length:
        // "A.JSON" gives "A". Where file names are case-sensitive, "a.json" and "a.JSON" give the
        // same name, which is listed once.
        if (!entry.endsWith(u".json"_s, Qt::CaseInsensitive))
            continue;
        const QString name = entry.chopped(5);
        // Sanitizing never gives an empty name, so a bare ".json" is no preset.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    std::sort(names.begin(), names.end(), before_in_list);
    return names;
}

QString PresetStore::save(const QString& text, const Settings& settings) const {
    QString name = sanitize_preset_name(text);
    const QString path = preset_path(name);
    // Collect first: a setting that cannot be read leaves any existing file untouched.
    const nlohmann::ordered_json record = collect_param_config(settings);
    save_json_file(path, record, location_.platform);
    // The stored name can differ from the typed text, so callers must select this one.
    return name;
}

bool PresetStore::remove(const QString& text) const {
    const QString path = preset_path(text);
    // A missing file is a plain false; only a file that exists but cannot be deleted throws.
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (!file.remove())
        throw JsonFileError(
            u"无法删除文件：%1（%2）"_s.arg(path, file.errorString()).toStdString());
    return true;
}

PresetOutcome PresetStore::apply_selected(const QString& selection, Settings& settings,
                                          const std::function<void()>& on_applied) const {
    const QString name = selection.trimmed();
    PresetOutcome outcome;
    if (name.isEmpty())
        return outcome;
    const QString path = preset_path(name);
    if (!QFileInfo::exists(path)) {
        outcome.message = message(PresetMessage::Box::Warning, u"提示"_s, u"未找到方案："_s + name);
        // The name came from a list that no longer matches the folder, so the window is told to
        // read it again.
        outcome.refresh_list = true;
        return outcome;
    }
    try {
        // Reading, applying and on_applied share one try block. A bad value partway through ends
        // in the error message, with the settings written before it already changed and on_applied
        // not run.
        apply_param_config(read_preset_file(path), settings, on_applied);
    } catch (const std::exception& e) {
        outcome.message =
            message(PresetMessage::Box::Error, u"错误"_s, u"加载方案失败："_s + what_text(e));
        return outcome;
    }
    // Reached only when the whole preset was applied, so one that failed to load is not noted as
    // the last.
    record_last_preset(location_, name);
    return outcome;
}

PresetOutcome PresetStore::save_as(const std::optional<QString>& typed_name,
                                   const Settings& settings) const {
    // A cancelled prompt and an empty name both end silently. A name of blanks alone passes this
    // test and is stored under the default name.
    if (!typed_name || typed_name->isEmpty())
        return {};
    return save_reporting(*typed_name, settings, u"方案已保存："_s, u"保存方案失败："_s);
}

PresetOutcome PresetStore::save_overwrite(const QString& selection,
                                          const Settings& settings) const {
    if (selection.trimmed().isEmpty()) {
        PresetOutcome outcome;
        outcome.ask_for_name = true;
        return outcome;
    }
    return save_reporting(selection.trimmed(), settings, u"方案已覆盖保存："_s,
                          u"覆盖保存失败："_s);
}

PresetOutcome PresetStore::save_reporting(const QString& text, const Settings& settings,
                                          const QString& saved_lead,
                                          const QString& failed_lead) const {
    PresetOutcome outcome;
    try {
        // The outcome is filled only after save returns; if it throws, the list and the selection
        // stay as they are and only the message is set.
        const QString name = save(text, settings);
        outcome.refresh_list = true;
        outcome.selection = name;
        outcome.message = message(PresetMessage::Box::Information, u"已保存"_s, saved_lead + name);
    } catch (const std::exception& e) {
        outcome.message = message(PresetMessage::Box::Error, u"错误"_s, failed_lead + what_text(e));
    }
    return outcome;
}

PresetOutcome PresetStore::delete_selected(
    const QString& selection,
    const std::function<bool(const QString& title, const QString& text)>& confirm) const {
    const QString name = selection.trimmed();
    PresetOutcome outcome;
    if (name.isEmpty()) {
        outcome.message =
            message(PresetMessage::Box::Information, u"提示"_s, u"请先选择一个方案再删除。"_s);
        return outcome;
    }
    if (!confirm(u"确认"_s, u"确定删除方案：%1 ？"_s.arg(name)))
        return outcome;
    try {
        // The result is ignored on purpose of the outcome: a preset whose file is already gone
        // still leads to a refreshed list and a cleared selection.
        remove(name);
        outcome.refresh_list = true;
        // An empty string clears the selection, whereas leaving the optional unset would keep it.
        outcome.selection = QString();
    } catch (const std::exception& e) {
        outcome.message =
            message(PresetMessage::Box::Error, u"错误"_s, u"删除失败："_s + what_text(e));
    }
    return outcome;
}

} // namespace korvel
