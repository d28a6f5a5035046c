/*
 * Decides whether a text names a time zone or a fixed offset, and works out what to offer when it
 * does not. zone_suggestions tries the table of common words first, then the "GMT+8" form, and
 * searches the database's ids and the countries only when neither applies. unknown_zone_text turns
 * that result into the message for the user. The public functions that take a user's text trim it
 * before matching, as the helpers compare it whole.
 */
#include "timetext/zone_names.h"

#include "base/echoed_text.h"
#include "timetext/unicode_text.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Where Qt's Unix backend reads the zone files. Elsewhere none of these exists, and Qt's own list
// of ids is all there is.
constexpr const char* ZONE_FOLDERS[] = {"/usr/share/zoneinfo/", "/usr/lib/zoneinfo/",
                                        "/usr/share/lib/zoneinfo/"};

// The zone folders also hold plain files that are no zones, such as zone.tab, so the four-byte
// mark that opens a compiled zone file decides. The isFile test comes first because opening a FIFO
// could block.
bool is_zone_file(const QString& path) {
    if (!QFileInfo(path).isFile()) // no FIFO, no folder
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "TZif";
}

constexpr int MAX_OFFSET_SECONDS = 14 * 3600;
constexpr qsizetype MAX_SUGGESTIONS = 6;

// Words people write for a zone that are no id of the database: abbreviations, which stand for
// several zones (a Chinese user's CST is China's, an American's is Chicago's), and places.
struct ZoneWord {
    const char16_t* word;
    const char* zones; // blank-separated, the likeliest first
    // Chooses the wording in unknown_zone_text: true says that the word can stand for several
    // zones.
    bool abbreviation;
};
constexpr ZoneWord ZONE_WORDS[] = {
    {u"CST", "Asia/Shanghai America/Chicago", true},
    {u"CDT", "America/Chicago", true},
    {u"EDT", "America/New_York", true},
    {u"PST", "America/Los_Angeles Asia/Manila", true},
    {u"PDT", "America/Los_Angeles", true},
    {u"MDT", "America/Denver", true},
    {u"AKST", "America/Anchorage", true},
    {u"AKDT", "America/Anchorage", true},
    {u"AST", "America/Halifax Asia/Riyadh", true},
    {u"ADT", "America/Halifax", true},
    {u"IST", "Asia/Kolkata Asia/Jerusalem Europe/Dublin", true},
    {u"BST", "Europe/London Asia/Dhaka", true},
    {u"CEST", "Europe/Berlin Europe/Paris", true},
    {u"EEST", "Europe/Athens Europe/Helsinki", true},
    {u"WEST", "Europe/Lisbon", true},
    {u"MSK", "Europe/Moscow", true},
    {u"TRT", "Europe/Istanbul", true},
    {u"GST", "Asia/Dubai", true},
    {u"IRST", "Asia/Tehran", true},
    {u"PKT", "Asia/Karachi", true},
    {u"ICT", "Asia/Bangkok Asia/Ho_Chi_Minh", true},
    {u"WIB", "Asia/Jakarta", true},
    {u"MYT", "Asia/Kuala_Lumpur", true},
    {u"SGT", "Asia/Singapore", true},
    {u"PHT", "Asia/Manila", true},
    {u"HKT", "Asia/Hong_Kong", true},
    {u"BJT", "Asia/Shanghai", true},
    {u"JST", "Asia/Tokyo", true},
    {u"KST", "Asia/Seoul", true},
    {u"AWST", "Australia/Perth", true},
    {u"ACST", "Australia/Adelaide Australia/Darwin", true},
    {u"ACDT", "Australia/Adelaide", true},
    {u"AEST", "Australia/Sydney Australia/Brisbane", true},
    {u"AEDT", "Australia/Sydney", true},
    {u"NZST", "Pacific/Auckland", true},
    {u"NZDT", "Pacific/Auckland", true},
    {u"SAST", "Africa/Johannesburg", true},
    {u"WAT", "Africa/Lagos", true},
    {u"CAT", "Africa/Maputo", true},
    {u"EAT", "Africa/Nairobi", true},
    {u"BRT", "America/Sao_Paulo", true},
    {u"ART", "America/Argentina/Buenos_Aires", true},
    {u"Beijing", "Asia/Shanghai", false},
    {u"Peking", "Asia/Shanghai", false},
    {u"北京", "Asia/Shanghai", false},
    {u"北京时间", "Asia/Shanghai", false},
    {u"中国", "Asia/Shanghai", false},
    {u"中国标准时间", "Asia/Shanghai", false},
    {u"东八区", "Asia/Shanghai", false},
    {u"上海", "Asia/Shanghai", false},
    {u"乌鲁木齐", "Asia/Urumqi", false},
    {u"香港", "Asia/Hong_Kong", false},
    {u"澳门", "Asia/Macau", false},
    {u"台北", "Asia/Taipei", false},
    {u"台湾", "Asia/Taipei", false},
    {u"日本", "Asia/Tokyo", false},
    {u"东京", "Asia/Tokyo", false},
    {u"韩国", "Asia/Seoul", false},
    {u"首尔", "Asia/Seoul", false},
    {u"新加坡", "Asia/Singapore", false},
};

// The first entry that matches wins, so a word entered twice would never reach its second entry.
// The pointer leads into the constant table and stays valid.
const ZoneWord* zone_word(const QString& text) {
    for (const ZoneWord& entry : ZONE_WORDS)
        if (text.compare(QString::fromUtf16(entry.word), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

// The sign is written apart from the digits, so -19800 becomes 330 minutes and then "-05:30". Zero
// gets a plus.
QString offset_text(int seconds) {
    const int minutes = std::abs(seconds) / 60;
    return u"%1%2:%3"_s.arg(QChar(seconds < 0 ? u'-' : u'+'))
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

// "+8", "-05:30" as seconds east of UTC; nothing beyond 14 hours.
std::optional<int> signed_offset(const QString& sign, const QString& hours,
                                 const QString& minutes) {
    const int h = hours.toInt();
    const int m = minutes.isEmpty() ? 0 : minutes.toInt();
    const int seconds = h * 3600 + m * 60;
    // 14:00 is 50400 seconds and just passes; 14:30 is 52200 and is refused, on either side of
    // UTC.
    if (m > 59 || seconds > MAX_OFFSET_SECONDS)
        return std::nullopt;
    return sign == u"-"_s ? -seconds : seconds;
}

// The zones of a country named in English or by its code ("China", "CN").
QStringList country_zones(const QString& text) {
    if (text.size() < 2)
        return {};
    // Starts at 1 because 0 is QLocale::AnyTerritory, which is no country.
    for (int t = 1; t <= QLocale::LastTerritory; ++t) {
        const auto territory = static_cast<QLocale::Territory>(t);
        if (text.compare(QLocale::territoryToString(territory), Qt::CaseInsensitive) != 0 &&
            text.compare(QLocale::territoryToCode(territory), Qt::CaseInsensitive) != 0)
            continue;
        QStringList zones;
        // The ids stay in the order Qt gives them, so for a country with many zones that order
        // decides which ones survive the cut in zone_suggestions.
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds(territory))
            zones << QString::fromUtf8(id);
        return zones;
    }
    return {};
}

// Ids that are the text in other letter case, or whose city is the text ("new york").
QStringList matching_ids(const QString& text) {
    // Ids write blanks as underscores: "new york" becomes "new_york" and so equals the last part
    // of America/New_York.
    QString city = text;
    city.replace(u' ', u'_');
    QStringList zones;
    for (const QByteArray& raw : QTimeZone::availableTimeZoneIds()) {
        const QString id = QString::fromUtf8(raw);
        if (id.compare(text, Qt::CaseInsensitive) == 0 ||
            id.section(u'/', -1).compare(city, Qt::CaseInsensitive) == 0)
            zones << id;
    }
    return zones;
}

} // namespace

bool is_zone_word(const QString& text) {
    return zone_word(trim_white_space(text)) != nullptr;
}

bool zone_database_knows(const QByteArray& id) {
    if (QTimeZone::isTimeZoneIdAvailable(id))
        return true;
    const QString name = QString::fromLatin1(id);
    // Reached only for ids that Qt does not list; one folder holding a real zone file of that name
    // is enough.
    return std::any_of(std::begin(ZONE_FOLDERS), std::end(ZONE_FOLDERS), [&](const char* folder) {
        return is_zone_file(QString::fromLatin1(folder) + name);
    });
}

std::optional<int> fixed_offset_seconds(const QString& text) {
    // The colon is optional and the hours give back a digit when the minutes need it: "+800" reads
    // as 8 and 00, "+0530" as 05 and 30. Blanks inside the text are not accepted, unlike in the
    // GMT pattern of zone_suggestions.
    static const QRegularExpression form(u"^(?:UTC)?([+-])([0-9]{1,2})(?::?([0-9]{2}))?$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(trim_white_space(text));
    if (!match.hasMatch())
        return std::nullopt;
    return signed_offset(match.captured(1), match.captured(2), match.captured(3));
}

QStringList zone_suggestions(const QString& text) {
    const QString word = trim_white_space(text);
    QStringList zones;
    // A word of the table is answered from the table alone, which keeps its likeliest zone in
    // front.
    if (const ZoneWord* entry = zone_word(word)) {
        zones = QString::fromLatin1(entry->zones).split(u' ');
    } else {
        // FFmpeg, Windows and Chinese usage read "GMT+8" as eight hours east; the database's
        // Etc/GMT+8 is eight hours west, so only the offset is offered.
        static const QRegularExpression gmt(u"^GMT\\s*([+-])\\s*([0-9]{1,2})(?::?([0-9]{2}))?$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = gmt.match(word);
        if (match.hasMatch()) {
            // "GMT+15" has the right form but is out of range, so the list stays empty and no id
            // search follows.
            if (const std::optional<int> offset =
                    signed_offset(match.captured(1), match.captured(2), match.captured(3)))
                zones << offset_text(*offset);
        } else {
            zones = matching_ids(word) + country_zones(word);
        }
    }
    // "Singapore" can bring Asia/Singapore both as a city and as a country's zone. Duplicates go
    // before the cut, or they would use up places among the suggestions; the first of each stays,
    // which keeps the order.
    zones.removeDuplicates();
    return zones.mid(0, MAX_SUGGESTIONS);
}

QString unknown_zone_text(const QString& text) {
    const QString word = trim_white_space(text);
    const QString shown = u"\"%1\""_s.arg(echoed_text(word));
    const QStringList zones = zone_suggestions(word);
    if (zones.isEmpty())
        return u"时区不认识：%1（应为 IANA 时区名，如 Asia/Shanghai，或 UTC、+08:00 这样的偏移；"
               u"留空则用系统时区）"_s.arg(shown);
    const ZoneWord* entry = zone_word(word);
    // Place words such as "Beijing" have an entry too, but they stand for one zone and get the
    // plain wording below.
    if (entry && entry->abbreviation)
        return u"时区不认识：%1 是时区缩写，可指不同的时区；请改用 IANA 时区名：%2"_s.arg(
            shown, zones.join(u"、"_s));
    // Both values go into a single arg call, so a "%2" typed by the user is shown as it is and not
    // filled with the zones.
    return u"时区不认识：%1；可改用 %2"_s.arg(shown, zones.join(u"、"_s));
}

} // namespace korvel
