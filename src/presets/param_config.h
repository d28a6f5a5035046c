#pragma once

#include "base/settings.h"

#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <stdexcept>

namespace korvel {

// The version written into every preset record; it is never read back.
inline constexpr int PRESET_VERSION = 2;

inline constexpr char16_t PRESET_NOT_AN_OBJECT[] = u"配置文件格式不正确（不是 JSON 对象）";

// A preset record that cannot be applied; what() is the user's text.
class PresetFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which settings a record holds: a preset's (the stamp and output settings), or for a session,
// which the window keeps from one start to the next, also the others under "session" by their
// public keys, but the output folder and the preset selection, which follow rules of their own.
enum class RecordScope { Preset, Session };
inline constexpr char SESSION_SECTION[] = "session";

// The preset record of the stamp and output settings, in the order in which it is written:
// booleans and numbers as JSON's, texts, colours and choices' labels as strings.
nlohmann::ordered_json collect_param_config(const Settings& settings,
                                            const QString& saved_at = local_time_now_text(),
                                            RecordScope scope = RecordScope::Preset);

// Reads every value of a record as its setting's type, then writes them into the settings in the
// record's order. A setting whose key is absent is written back as it is, so its listeners still
// run. A record without "spacing_en" turns letter spacing on exactly when the spacing is above 0;
// one without the reference size of the custom place ("ref_w", "ref_h") leaves it unknown (0).
// Throws PresetFormatError naming the first value that cannot be converted, lies outside its
// range or form or is none of its choice's labels (or aliases); the settings then stay as they
// were. On success, on_applied runs last (the window refreshes its controls and the preview
// there).
void apply_param_config(const nlohmann::ordered_json& record, Settings& settings,
                        const std::function<void()>& on_applied = {});

// Writes a session record's values as apply_param_config does, but a value that it would refuse
// leaves its setting as it is, and the others are still written. Gives the problems of the values
// left out, each naming its key. Throws PresetFormatError only for a record that is no object.
QStringList apply_session_record(const nlohmann::ordered_json& record, Settings& settings);

} // namespace korvel
