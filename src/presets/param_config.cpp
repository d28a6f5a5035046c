#include "presets/param_config.h"

#include "base/json_text.h"
#include "base/setting_values.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace korvel {

namespace {

// A setting's place in the record: the section that holds it (none for a member of the record
// itself) and its key there.
struct Field {
    std::string section;
    std::string key;
    SettingVar Settings::*var;
};

Field field_at(const SettingRow& row, const std::string& path) {
    const std::size_t dot = path.find('.');
    if (dot == std::string::npos)
        return {std::string(), path, row.var};
    return {path.substr(0, dot), path.substr(dot + 1), row.var};
}

// The settings that a record of the scope stores, in the order of writing and of applying: the
// preset's, then for a session the others by their public keys, but the output folder and the
// preset selection, which the window keeps by rules of their own.
std::vector<Field> ordered_fields(RecordScope scope) {
    std::vector<const SettingRow*> rows;
    for (const SettingRow& row : setting_rows())
        if (row.preset_place > 0)
            rows.push_back(&row);
    std::ranges::sort(rows, {}, &SettingRow::preset_place);
    std::vector<Field> list;
    list.reserve(setting_rows().size());
    for (const SettingRow* row : rows)
        list.push_back(field_at(*row, row->preset_path));
    if (scope == RecordScope::Session)
        for (const SettingRow& row : setting_rows())
            if (row.preset_place == 0 && row.var != &Settings::var_outdir &&
                row.var != &Settings::var_preset_sel)
                list.push_back(field_at(row, std::string(SESSION_SECTION) + '.' + row.key));
    return list;
}

const std::vector<Field>& fields(RecordScope scope) {
    static const std::vector<Field> preset = ordered_fields(RecordScope::Preset);
    static const std::vector<Field> session = ordered_fields(RecordScope::Session);
    return scope == RecordScope::Session ? session : preset;
}

QString field_path(const Field& field) {
    const QString key = QString::fromStdString(field.key);
    return field.section.empty() ? key : QString::fromStdString(field.section) + u'.' + key;
}

[[noreturn]] void fail(const QString& what, const QString& problem) {
    throw PresetFormatError((what + u' ' + problem).toStdString());
}

[[noreturn]] void fail_value(const Field& field, const QString& expected, const json& value) {
    fail(field_path(field), u"%1，但得到 %2"_s.arg(expected, json_value_preview(value)));
}

// Empty things count as false, everything else as true: a text "false" is true.
bool truthy(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return false;
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
        return value.get<long long>() != 0;
    case json::value_t::number_unsigned:
        return value.get<unsigned long long>() != 0;
    case json::value_t::number_float:
        return value.get<double>() != 0.0;
    case json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case json::value_t::array:
    case json::value_t::object:
    case json::value_t::binary:
        return !value.empty();
    case json::value_t::discarded:
        return false;
    }
    return false;
}

// A decimal integer with an optional sign and blanks around it; nothing else.
std::optional<long long> integer_in_text(const QString& text) {
    const QString t = text.trimmed();
    qsizetype digits_from = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    if (t.size() <= digits_from)
        return std::nullopt;
    for (qsizetype i = digits_from; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const long long value = t.toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

long long integer_value(const Field& field, const json& value) {
    switch (value.type()) {
    case json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case json::value_t::number_integer:
        return value.get<long long>();
    case json::value_t::number_unsigned:
        if (value.get<unsigned long long>() <=
            static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return static_cast<long long>(value.get<unsigned long long>());
        break;
    case json::value_t::number_float: {
        const double truncated = std::trunc(value.get<double>());
        if (truncated >= -9.2e18 && truncated <= 9.2e18)
            return static_cast<long long>(truncated);
        break;
    }
    case json::value_t::string:
        if (const auto number = integer_in_text(QString::fromStdString(value.get<std::string>())))
            return *number;
        break;
    default:
        break;
    }
    fail_value(field, u"需要整数"_s, value);
}

double real_value(const Field& field, const json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        try {
            return read_real(QString::fromStdString(value.get<std::string>()));
        } catch (const SettingReadError&) {
        }
    }
    fail_value(field, u"需要数字"_s, value);
}

QString text_value(const json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The object that holds the field's key, or nullptr when its section counts as empty.
const json* holder_of(const json& record, const Field& field) {
    if (field.section.empty())
        return &record;
    const auto it = record.find(field.section);
    if (it == record.end() || !truthy(*it))
        return nullptr;
    if (!it->is_object())
        fail(QString::fromStdString(field.section),
             u"需要 JSON 对象，但得到 %1"_s.arg(json_value_preview(*it)));
    return &*it;
}

const json* value_of(const json& record, const Field& field) {
    const json* holder = holder_of(record, field);
    if (holder == nullptr)
        return nullptr;
    const auto it = holder->find(field.key);
    return it == holder->end() ? nullptr : &*it;
}

// The record's value read as the setting's type and checked against its range or form, or the
// setting's own value when the key is absent: a value the window would refuse never reaches a
// subtitle file through a record.
SettingValue field_value(const Field& field, const SettingVar& var, const json* value) {
    if (!value)
        return var.value();
    try {
        switch (var.kind()) {
        case SettingKind::Text: {
            const QString text = text_value(*value);
            if (const SettingRow* row = setting_row(var))
                if (const std::optional<QString> problem = value_problem(*row, text))
                    throw SettingReadError(problem->toStdString());
            return text;
        }
        case SettingKind::Boolean:
            return truthy(*value);
        case SettingKind::Integer:
        case SettingKind::Real: {
            SettingValue number = var.kind() == SettingKind::Integer
                                      ? SettingValue(integer_value(field, *value))
                                      : SettingValue(real_value(field, *value));
            if (const std::optional<QString> problem = value_problem(var.type(), number))
                throw SettingReadError(problem->toStdString());
            return number;
        }
        case SettingKind::Colour:
        case SettingKind::Choice:
            return read_value(var.type(), text_value(*value));
        }
    } catch (const SettingReadError& e) {
        fail(field_path(field), QString::fromUtf8(e.what()));
    }
    return var.value();
}

json setting_value(const SettingVar& var) {
    switch (var.kind()) {
    case SettingKind::Boolean:
        return var.get_bool();
    case SettingKind::Integer:
        return var.get_int();
    case SettingKind::Real:
        return var.get_real();
    case SettingKind::Text:
    case SettingKind::Colour:
    case SettingKind::Choice:
        break;
    }
    return var.text().toStdString();
}

struct Write {
    SettingVar* var;
    SettingValue value;
};

// Reads every value of the record before any is written. A preset stops at its first bad value;
// a session drops each bad value and reads on.
std::vector<Write> read_fields(const json& record, Settings& settings, RecordScope scope,
                               const std::function<void(const QString& problem)>& on_dropped) {
    if (!record.is_object())
        throw PresetFormatError(QString::fromUtf16(PRESET_NOT_AN_OBJECT).toStdString());
    std::vector<Write> writes;
    bool spacing_en_given = false;
    for (const Field& field : fields(scope)) {
        try {
            const json* value = value_of(record, field);
            SettingVar& var = settings.*field.var;
            if (!value &&
                (field.var == &Settings::var_pos_ref_w || field.var == &Settings::var_pos_ref_h)) {
                // A record from before the reference size was stored: its custom place was set
                // on a video of unknown size.
                writes.push_back({&var, 0LL});
                continue;
            }
            if (field.var == &Settings::var_time_spacing_en) {
                // Presence counts, whatever the value; older records lack the key (see below).
                if (value) {
                    writes.push_back({&var, truthy(*value)});
                    spacing_en_given = true;
                }
                continue;
            }
            const SettingValue read = field_value(field, var, value);
            writes.push_back({&var, read});
            if (field.var == &Settings::var_time_spacing && !spacing_en_given)
                writes.push_back({&settings.var_time_spacing_en, std::get<long long>(read) > 0});
        } catch (const PresetFormatError& e) {
            if (scope == RecordScope::Preset)
                throw;
            on_dropped(QString::fromUtf8(e.what()));
        }
    }
    return writes;
}

void write_all(const std::vector<Write>& writes) {
    for (const Write& write : writes)
        write.var->set_value(write.value);
}

} // namespace

json collect_param_config(const Settings& settings, const QString& saved_at, RecordScope scope) {
    json record = json::object();
    record["version"] = PRESET_VERSION;
    record["saved_at"] = saved_at.toStdString();
    for (const Field& field : fields(scope)) {
        json& holder = field.section.empty() ? record : record[field.section];
        holder[field.key] = setting_value(settings.*field.var);
    }
    return record;
}

void apply_param_config(const json& record, Settings& settings,
                        const std::function<void()>& on_applied) {
    write_all(read_fields(record, settings, RecordScope::Preset, {}));
    if (on_applied)
        on_applied();
}

QStringList apply_session_record(const json& record, Settings& settings) {
    QStringList dropped;
    write_all(
        read_fields(record, settings, RecordScope::Session, [&dropped](const QString& problem) {
            if (!dropped.contains(problem))
                dropped << problem;
        }));
    return dropped;
}

} // namespace korvel
