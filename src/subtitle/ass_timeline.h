#pragma once

#include "base/job_options.h"
#include "base/platform.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace korvel {

inline constexpr char16_t DEFAULT_ASS_FONT[] = u"Microsoft YaHei";

// One dialogue line: the stamp text shown from start to end (milliseconds; equal for an event
// of zero length).
struct TimeEvent {
    long long start = 0;
    long long end = 0;
    QString text;
    friend bool operator==(const TimeEvent&, const TimeEvent&) = default;
};

// The subtitle file could not be written; what() names the file and the system's reason.
class AssWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "#RRGGBB" as the ASS colour "&HBBGGRR&". Any text that is not six characters after the
// leading "#"s becomes white; the characters themselves are copied as they are.
QString bgr(const QString& color);

// Milliseconds as H:MM:SS.cc; the last digit of the milliseconds is dropped, not rounded.
QString ass_time(long long ms);

// The whole file: byte-order mark, script info, the one style and a dialogue line per event,
// lines joined by the platform's line break with none after the last. An event's text shows as
// given: braces become parentheses, a line break in it becomes a line break of the stamp, a
// backslash stays a backslash. The style's font is the
// family name the style line names ("" names the default; a comma or control character in it,
// which the field cannot hold, is written as a blank); numbers beyond the range of int keep
// their sign at its end.
QByteArray ass_timeline_bytes(int width, int height, const StampStyle& style,
                              const std::vector<TimeEvent>& events, Platform platform);

// Writes ass_timeline_bytes to the path, replacing any file there. The file appears whole or not
// at all. Throws AssWriteError.
void build_ass_timeline(const QString& path, int width, int height, const StampStyle& style,
                        const std::vector<TimeEvent>& events, Platform platform = host_platform());

} // namespace korvel
