/*
 * Takes the preset and setting options out of a command's argument list, writes them into a
 * Settings object, and builds the help text that describes them. Presets are collected in a first
 * pass and applied before a second pass handles the --set writes, so a --set overrides a preset
 * wherever the two stand on the command line. Both passes stop at "--" and leave arguments they do
 * not recognise in the list. An error leaves as an exception without undoing anything: options
 * handled before it are already removed, and their values stay written.
 */
#include "cli/settings_options.h"

#include "base/echoed_text.h"
#include "base/setting_values.h"
#include "cli/cli.h"
#include "presets/param_config.h"
#include "presets/preset_store.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace korvel::cli {

QString option_name(const SettingVar& var) {
    // A variable without a row has no public key, so its own name stands in.
    const SettingRow* row = setting_row(var);
    return row ? QString::fromLatin1(row->key) : var.name();
}

namespace {

// The result refers into `settings` through the row's member pointer, so writing to it changes the
// caller's object. An unknown name is answered with the whole list of keys.
SettingVar& setting_named(Settings& settings, const QString& name) {
    if (const SettingRow* row = setting_row_by_key(name))
        return settings.*row->var;
    QStringList names;
    for (const SettingRow& row : setting_rows())
        names << QString::fromLatin1(row.key);
    throw UsageError(
        u"unknown setting '%1'; the settings are: %2"_s.arg(echoed_text(name), names.join(u", "_s))
            .toStdString());
}

// Null when the setting's type carries no choice table; callers then describe the values by the
// setting's row.
const ChoiceTable* choice_setting(const SettingVar& var) {
    return var.type().choice;
}

// Writes a value given on the command line: a choice's label or alias, a number or a colour
// within its range or form, a font name that a subtitle file's style can hold, any other text as
// it is; throws UsageError with the allowed values for any other value.
void write_value(SettingVar& var, const QString& value) {
    // Without a row there is no range or form to check against, so the value is written as it
    // comes.
    const SettingRow* row = setting_row(var);
    if (row == nullptr || !value_problem(*row, value)) {
        var.set(value);
        return;
    }
    const ChoiceTable* choice = choice_setting(var);
    throw UsageError(u"setting '%1' takes %2, got '%3'"_s
                         .arg(option_name(var),
                              choice ? choice->labels_with_aliases() : allowed_values_english(*row),
                              echoed_text(value))
                         .toStdString());
}

// The path of a preset file as given, else the stored preset of that name.
QString preset_file(const QString& file_or_name, const PresetStore& store) {
    // An existing file wins over a stored preset of the same name. A folder of that name does not
    // count as a file, so the store is still asked.
    if (QFileInfo(file_or_name).isFile())
        return file_or_name;
    QString stored = store.preset_path(file_or_name);
    if (QFileInfo::exists(stored))
        return stored;
    throw UsageError(u"未找到方案：%1"_s.arg(file_or_name).toStdString());
}

void apply_preset(const QString& file_or_name, Settings& settings, const PresetStore& store) {
    try {
        apply_param_config(read_preset_file(preset_file(file_or_name, store)), settings);
    } catch (const UsageError&) {
        // Passed on unchanged, so that the not-found text of preset_file does not get the
        // loading-failure prefix as well.
        throw;
    } catch (const std::exception& e) {
        throw UsageError(u"加载方案失败：%1"_s.arg(QString::fromUtf8(e.what())).toStdString());
    }
}

// Removes what it takes from `args` and stays at the same index, because the next argument slides
// into that place: with "--preset", "a", "b" at index 0, two entries go and "b" is looked at next.
QStringList take_presets(QStringList& args) {
    QStringList presets;
    for (qsizetype i = 0; i < args.size();) {
        // The "--" stays in the list, so the --set pass stops at the same place.
        if (args[i] == u"--"_s)
            break;
        if (args[i] == u"--preset"_s) {
            if (i + 1 >= args.size())
                throw UsageError("option --preset needs a preset file or name");
            // The next argument is taken whatever it looks like: "--preset --set" asks for a
            // preset called "--set".
            presets << args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(u"--preset="_s)) {
            // 9 is the length of "--preset=".
            presets << args[i].mid(9);
            args.remove(i);
        } else {
            ++i;
        }
    }
    return presets;
}

} // namespace

namespace {

// What the free-text settings of the file-time mode take.
QString text_values_of(const QString& key) {
    if (key == u"time_zone"_s)
        return u"the footage's time zone: an IANA zone such as Asia/Shanghai or Europe/Berlin, "
               "UTC or a fixed offset such as +08:00 (no abbreviation such as CST); empty for the "
               "system's"_s;
    if (key == u"clock_offset"_s)
        return u"a correction added to every start read from a file, ±HH:MM:SS "
               "(-00:01:30 for a camera a minute and a half fast)"_s;
    if (key == u"name_pattern"_s)
        return u"a file-name pattern tried before the common camera names, e.g. "
               "{Y}{m}{d}_{H}{M}{S}; fields {Y} {y} {m} {d} {H} {M} {S} {f} (year, 2-digit year, "
               "month, day, hour, minute, second, fraction), other characters literal; empty for "
               "none"_s;
    // Empty tells values_of to look in the tables instead.
    return {};
}

// Goes from the most specific description to the least: the hand-written text, the choice labels,
// the row's allowed values, then the bare kind. A row that gives no allowed values falls through
// to the last two.
QString values_of(const SettingVar& var) {
    if (QString text = text_values_of(option_name(var)); !text.isEmpty())
        return text;
    if (const ChoiceTable* choice = choice_setting(var))
        return choice->labels_with_aliases();
    if (const SettingRow* row = setting_row(var)) {
        if (QString allowed = allowed_values_english(*row); !allowed.isEmpty())
            return allowed;
    }
    if (var.kind() == SettingKind::Boolean)
        return u"true or false"_s;
    return u"text"_s;
}

} // namespace

QString settings_help() {
    QString text = u"\nSETTINGS, applied in this order:\n"
                   "  --preset FILE_OR_NAME   a preset file, or the name of a stored preset\n"
                   "  --set NAME=VALUE        one setting; the last one given wins\n"
                   "\nSettings (default in brackets):\n"_s;
    // The defaults shown come from a freshly built Settings, so the help follows any change to
    // them.
    const Settings defaults;
    for (const SettingRow& row : setting_rows()) {
        const SettingVar& var = defaults.*row.var;
        QString shown = u'"' + var.text() + u'"';
        // This default differs from run to run, so it is described in words rather than shown as a
        // value.
        if (row.starts_now)
            shown = u"the time the program starts"_s;
        else if (var.kind() == SettingKind::Boolean)
            shown = var.get_bool() ? u"true"_s : u"false"_s;
        // Keys are padded to 18 characters to line up the values; a longer key is not cut and only
        // shifts its own line.
        text += u"  %1  %2 [%3]\n"_s.arg(QString::fromLatin1(row.key).leftJustified(18),
                                         values_of(var), shown);
    }
    return text;
}

void take_settings_options(QStringList& args, Settings& settings) {
    take_settings_options(args, settings, PresetStore(system_state_location()));
}

void take_settings_options(QStringList& args, Settings& settings, const PresetStore& store) {
    // The whole list is searched before the first preset is applied, so a trailing --preset
    // without a name throws while `settings` is still untouched.
    for (const QString& preset : take_presets(args))
        apply_preset(preset, settings, store);
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == u"--"_s)
            return;
        QString assignment;
        if (args[i] == u"--set"_s) {
            if (i + 1 >= args.size())
                throw UsageError("option --set needs NAME=VALUE");
            assignment = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(u"--set="_s)) {
            // 6 is the length of "--set=", so "--set=mode=chain" leaves "mode=chain".
            assignment = args[i].mid(6);
            args.remove(i);
        } else {
            ++i;
            continue;
        }
        const qsizetype eq = assignment.indexOf(u'=');
        // The first "=" splits name from value, so a value may hold more of them: "a=b=c" gives
        // "a" and "b=c". Both a missing "=" (-1) and an empty name (0) are refused, while "a="
        // passes on an empty value.
        if (eq <= 0)
            throw UsageError(
                u"--set needs NAME=VALUE, got '%1'"_s.arg(echoed_text(assignment)).toStdString());
        SettingVar& var = setting_named(settings, assignment.left(eq));
        const QString value = assignment.mid(eq + 1);
        if (var.kind() == SettingKind::Boolean) {
            // Letter case is ignored for the comparison only; the error echoes the value as typed.
            const QString v = value.toLower();
            if (v != u"true"_s && v != u"false"_s && v != u"1"_s && v != u"0"_s)
                throw UsageError(u"setting '%1' takes true, false, 1 or 0, got '%2'"_s
                                     .arg(option_name(var), echoed_text(value))
                                     .toStdString());
            var.set_bool(v == u"true"_s || v == u"1"_s);
        } else {
            write_value(var, value);
        }
    }
}

} // namespace korvel::cli
