#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace korvel {

// The version of the notice; raising it asks every user to accept the new text.
inline constexpr int NOTICE_VERSION = 1;

// The notice about the permitted use of the stamps, shown at first start.
QString compliance_text();

// Whether the state record holds an acceptance of this version of the notice: the flag counts as
// true as JSON values do, and the version reads as a whole number (a real truncated, a text of
// digits, a boolean as 1 or 0) equal to NOTICE_VERSION.
bool notice_accepted(const nlohmann::ordered_json& record);

// Notes the acceptance in the record, keeping its other keys in their places.
void mark_notice_accepted(nlohmann::ordered_json& record, const QString& accepted_at);

} // namespace korvel
