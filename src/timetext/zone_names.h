#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

// Whether the system's zone database holds the id, its older names ("Asia/Chongqing", "PRC")
// included. Qt reads an id that no zone file has as a rule text on Unix, so that "CST" or
// "Beijing" would silently become UTC under that name: only what the database holds counts.
bool zone_database_knows(const QByteArray& id);

// A fixed offset east of UTC written "+08:00", "+0800", "+8", "UTC+8" or "UTC-05:30" (at most 14
// hours, minutes below 60), in seconds; nothing for any other text.
std::optional<int> fixed_offset_seconds(const QString& text);

// Whether the text is a word people write for a zone that is no id of the database: an
// abbreviation ("CST", "IST") or a place ("Beijing", "北京时间"). Such a word never names a zone,
// also where Qt would read an abbreviation as some zone of its own choosing.
bool is_zone_word(const QString& text);

// The zones that would fit a time_zone text that names none, most likely first: the zones an
// abbreviation stands for ("CST": Asia/Shanghai, America/Chicago), the zone of a city or a
// country ("Beijing", "Shanghai", "China": Asia/Shanghai), the id written in other letter case,
// the offset of "GMT+8" as people mean it. Empty when nothing fits.
QStringList zone_suggestions(const QString& text);

// The user's text for a time_zone text that names no zone: the text and what would fit.
QString unknown_zone_text(const QString& text);

} // namespace korvel
