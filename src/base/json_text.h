#pragma once

#include "base/file_system.h"
#include "base/platform.h"
#include "base/safe_save.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>

namespace korvel {

// A JSON file that cannot be read or written; what() is the user's text.
class JsonFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The form of the JSON files the program writes (the state file, presets): UTF-8 without a
// byte-order mark, non-ASCII characters as they are, two blanks of indentation per level, reals
// in their shortest exact form with a fraction or an exponent, the platform's line breaks and no
// line break after the closing brace.
QByteArray json_file_text(const nlohmann::ordered_json& value, Platform platform);

// Parses a JSON file's bytes; any JSON value is accepted. A byte-order mark, invalid UTF-8 and
// text that is no JSON throw JsonFileError.
nlohmann::ordered_json parse_json_file_text(const QByteArray& bytes);

// Reads and parses a regular file of at most the limit's size; throws JsonFileError, also when
// the file cannot be read.
nlohmann::ordered_json read_json_file(const QString& path, const ReadLimit& limit);

// Writes a file whole through save_file_whole (never through a link at its name), readable by
// this user only unless `access` says otherwise. Throws JsonFileError.
void save_json_file(const QString& path, const nlohmann::ordered_json& value, Platform platform,
                    SaveAccess access = SaveAccess::Private);

// A short text form of a JSON value for messages.
QString json_value_preview(const nlohmann::ordered_json& value);

} // namespace korvel
