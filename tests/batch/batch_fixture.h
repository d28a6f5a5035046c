#pragma once

#include "batch/pipeline.h"

#include <QString>
#include <QStringList>

#include <iterator>
#include <ostream>
#include <string>
#include <variant>

namespace korvel {

// The name of a message's event ("RunDone", "FileFailed", ...), for sequences a test compares.
inline std::string event_name(const ProgressMessage& message) {
    static const char* const names[] = {"RunAnnouncement", "TotalProgress",   "FileProgress",
                                        "FileDuration",    "FileDone",        "FileFailed",
                                        "FileWarning",     "FilesNotStarted", "RunDone",
                                        "RunFailed",       "RunCanceled",     "RunError"};
    static_assert(std::size(names) == std::variant_size_v<ProgressMessage>);
    return names[message.index()];
}

inline void PrintTo(const ProgressMessage& message, std::ostream* os) {
    *os << event_name(message);
}

template <typename Event> bool is(const ProgressMessage& message) {
    return std::holds_alternative<Event>(message);
}

} // namespace korvel

namespace korvel::test {

// Settings and fonts that stay as the test set them.
class FixedSource : public SettingsSource {
public:
    JobSettings settings;
    FontChoices fonts;
    JobSettings job_settings() override { return settings; }
    FontChoices font_choices_all() override { return fonts; }
};

// A blue 320x240 clip at 10 frames a second (the white stamp stands out on it), with a sine tone
// when `audio`; `options` are ffmpeg's output options (codecs). Gives ffmpeg's error, "" on
// success.
QString make_blue_clip(const QString& path, double seconds, bool audio, const QStringList& options);

// A 1280x720 clip at 25 frames a second, quick to make but slow to burn in (seconds for a minute),
// for tests that must act while an encode is under way.
QString make_slow_clip(const QString& path, double seconds);

// How many pixels of the first frame, as players show it, are nearly white within 200x60 pixels
// from (x, y); the default area is where a stamp at (50, 50) stands.
int white_pixels(const QString& video, int x = 40, int y = 40);

} // namespace korvel::test
