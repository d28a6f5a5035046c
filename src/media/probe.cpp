#include "media/probe.h"

#include "media/probe_answer.h"
#include "media/process.h"
#include "media/tools.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

using namespace Qt::StringLiterals;

namespace korvel {

// An empty text counts as zero, while a text that is no number gives nothing; callers that must
// tell "absent" from zero have to test for the empty text themselves.
std::optional<double> parse_probe_duration(const QString& text) {
    if (text.isEmpty())
        return 0.0;
    // Plain decimal notation only: "N/A", "inf" or a warning line in front are no duration.
    static const QRegularExpression decimal(
        u"^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"_s);
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // A text of the right shape can still fail to convert, as 1e999 does because it overflows a
    // double.
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

int pixel_format_bits(const QString& pixel_format) {
    // FFmpeg's names of deeper formats carry the depth after the layout: yuv420p10le, p010le,
    // gray12le, y210le, x2rgb10le.
    static const QRegularExpression deep(u"(p|y|^p0|^y2|^x2rgb)(1[0246])(le|be)?$"_s);
    const QRegularExpressionMatch match = deep.match(pixel_format);
    return match.hasMatch() ? match.captured(2).toInt() : 8;
}

namespace {

// A number that ffprobe writes as a JSON string ("3.000000").
std::optional<double> json_seconds(const nlohmann::json& object, const char* key) {
    // An absent key and a value that is a JSON number both give nothing, not zero.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return parse_probe_duration(QString::fromStdString(found->get<std::string>()));
}

// The rotation of a stream's display matrix (or of the older "rotate" tag) as a quarter turn.
int rotation_of(const nlohmann::json& stream) {
    double degrees = 0;
    if (const auto list = stream.find("side_data_list"); list != stream.end() && list->is_array()) {
        // When several entries carry a rotation, the last one counts.
        for (const auto& side : *list)
            if (side.is_object() && side.contains("rotation") && side["rotation"].is_number())
                degrees = side["rotation"].get<double>();
    } else if (const auto tags = stream.find("tags");
               tags != stream.end() && tags->is_object() && tags->contains("rotate")) {
        degrees = QString::fromStdString((*tags)["rotate"].get<std::string>()).toDouble();
    }
    const int quarter = static_cast<int>(std::lround(degrees / 90.0));
    // The remainder keeps the sign in C++, so 4 is added before the second one: -90 degrees is
    // quarter -1, then 3, and gives 270. The result is one of 0, 90, 180 and 270.
    return ((quarter % 4) + 4) % 4 * 90;
}

// A tag's text, its name matched in any letter case as FFmpeg matches it; "" when absent. (A
// Matroska file written by FFmpeg keeps a QuickTime key in capitals.)
QString tag_text(const nlohmann::json& object, std::string_view name) {
    const auto tags = object.find("tags");
    if (tags == object.end() || !tags->is_object())
        return {};
    for (const auto& [key, value] : tags->items()) {
        // The lengths are compared first because std::equal is given no end for the name and would
        // read past a shorter one.
        if (value.is_string() && key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                // tolower is undefined for negative values, which a plain char can hold for bytes
                // outside ASCII.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return QString::fromStdString(value.get<std::string>());
    }
    return {};
}

// A rate ffprobe writes as "30000/1001" (or a plain number); 0 for "0/0" or another text.
double rate_of(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return 0;
    const QString text = QString::fromStdString(found->get<std::string>());
    const qsizetype slash = text.indexOf(u'/');
    bool number = false;
    bool over_number = true;
    const double value = text.left(slash).toDouble(&number);
    const double over = slash < 0 ? 1.0 : text.mid(slash + 1).toDouble(&over_number);
    const double rate = number && over_number && over > 0 ? value / over : 0;
    return std::isfinite(rate) && rate > 0 ? rate : 0;
}

// The first video stream's codec, picture delay, rotation and upright size.
void read_video_stream(const nlohmann::json& stream, std::optional<double> file_start,
                       ProbeInfo& info) {
    info.codec = QString::fromStdString(stream.value("codec_name", std::string()));
    info.pixel_format = QString::fromStdString(stream.value("pix_fmt", std::string()));
    // Sound that starts before the picture: the picture comes that much later.
    if (const auto picture = json_seconds(stream, "start_time"); picture && file_start)
        info.first_picture_s = std::max(0.0, *picture - *file_start);
    info.rotation_deg = rotation_of(stream);
    info.frame_rate = rate_of(stream, "avg_frame_rate");
    if (info.frame_rate <= 0)
        info.frame_rate = rate_of(stream, "r_frame_rate");
    const auto width = stream.find("width");
    const auto height = stream.find("height");
    if (width != stream.end() && height != stream.end() && width->is_number_integer() &&
        height->is_number_integer()) {
        const bool turned = info.rotation_deg % 180 != 0;
        info.width = (turned ? *height : *width).get<int>();
        info.height = (turned ? *width : *height).get<int>();
    }
}

} // namespace

// The last argument turns exceptions off: broken JSON parses to a discarded value, which is not an
// object, so read_probe_answer returns an unfilled ProbeInfo.
ProbeInfo parse_probe_answer(const QByteArray& json) {
    return read_probe_answer(
        nlohmann::json::parse(json.constData(), json.constData() + json.size(), nullptr, false));
}

namespace {

// Where the stream that plays longest ends, by the streams' own starts and lengths; nothing when
// no stream tells both.
std::optional<double> latest_stream_end(const nlohmann::json& answer) {
    const auto streams = answer.find("streams");
    if (streams == answer.end() || !streams->is_array())
        return std::nullopt;
    std::optional<double> latest;
    for (const auto& stream : *streams) {
        if (!stream.is_object())
            continue;
        const std::optional<double> start = json_seconds(stream, "start_time");
        const std::optional<double> length = json_seconds(stream, "duration");
        if (start && length)
            latest = std::max(latest.value_or(*start + *length), *start + *length);
    }
    return latest;
}

// Whether the file's length counts from time 0 rather than from its start: so in the QuickTime
// family and Matroska, where a clip cut from a longer recording keeps its timestamps; not in an
// MPEG transport stream (AVCHD's .MTS), whose clock starts anywhere and whose length is its span.
bool length_counts_from_zero(double length, double start, const nlohmann::json& answer) {
    if (const std::optional<double> end = latest_stream_end(answer))
        return std::abs(length - *end) <= std::abs(length - (*end - start));
    return length > start;
}

} // namespace

ProbeInfo read_probe_answer(const nlohmann::json& answer) {
    ProbeInfo info;
    if (!answer.is_object())
        return info;
    const auto format = answer.find("format");
    std::optional<double> file_start;
    if (format != answer.end() && format->is_object()) {
        file_start = json_seconds(*format, "start_time");
        info.duration = format->contains("duration") ? json_seconds(*format, "duration") : 0.0;
        // A clip cut from a longer recording keeps its timestamps: it plays from its start on.
        const std::optional<double> start = json_seconds(*format, "start_time");
        if (info.duration && start && *start > 0 &&
            length_counts_from_zero(*info.duration, *start, answer))
            info.duration = std::max(0.0, *info.duration - *start);
        info.creation_time = tag_text(*format, "creation_time");
        info.apple_creation_date = tag_text(*format, "com.apple.quicktime.creationdate");
        const nlohmann::json capture = {
            {"fps", tag_text(*format, "com.android.capture.fps").toStdString()}};
        info.capture_fps = rate_of(capture, "fps");
    } else {
        info.duration = 0.0;
    }
    const auto streams = answer.find("streams");
    if (streams == answer.end() || !streams->is_array())
        return info;
    for (const auto& stream : *streams) {
        if (!stream.is_object())
            continue;
        const std::string type = stream.value("codec_type", std::string());
        if (type == "subtitle")
            info.subtitle_codecs << QString::fromStdString(
                stream.value("codec_name", std::string()));
        else if (type == "audio")
            ++info.audio_streams;
    }
    for (const auto& stream : *streams) {
        if (stream.is_object() && stream.value("codec_type", std::string()) == "video") {
            read_video_stream(stream, file_start, info);
            // A file whose movie header holds no time may still tell it in its tracks' headers.
            if (info.creation_time.isEmpty())
                info.creation_time = tag_text(stream, "creation_time");
            break;
        }
    }
    return info;
}

namespace {

// Claims beyond the streams' own length by more than this (and half of it) are checked.
constexpr double DOUBT_MARGIN_S = 10.0;
// The packets of a whole file end this close to the length its header tells, or closer.
constexpr double CUT_MARGIN_S = 0.5;
// No video is stored in fewer bits a second: a header that claims more seconds than that is wrong.
constexpr double LEAST_BITS_PER_S = 16000.0;

// The pointer leads into the answer and is good only while the answer lives and stays unchanged;
// null when there is no format object.
const nlohmann::json* format_of(const nlohmann::json& answer) {
    if (!answer.is_object())
        return nullptr;
    const auto format = answer.find("format");
    return format != answer.end() && format->is_object() ? &*format : nullptr;
}

// Read from the answer again, since ProbeInfo's duration may have had the start taken off and
// holds 0 where the format states none.
std::optional<double> stated_duration(const nlohmann::json& answer) {
    const nlohmann::json* format = format_of(answer);
    return format ? json_seconds(*format, "duration") : std::nullopt;
}

bool picture_or_sound(const nlohmann::json& stream) {
    const std::string type = stream.value("codec_type", std::string());
    return type == "video" || type == "audio";
}

// The longest duration a picture or sound stream states of itself.
std::optional<double> longest_stream(const nlohmann::json& answer) {
    std::optional<double> longest;
    const auto streams = answer.find("streams");
    if (streams == answer.end() || !streams->is_array())
        return longest;
    for (const auto& stream : *streams) {
        if (!stream.is_object() || !picture_or_sound(stream))
            continue;
        // Streams that state zero or no readable length are passed over; if none is left the
        // result is empty, and duration_doubtful goes by the file's size.
        if (const auto own = json_seconds(stream, "duration"); own && *own > 0)
            longest = std::max(longest.value_or(0.0), *own);
    }
    return longest;
}

// The allowance is 10 seconds up to a measured 20, and half the measured length above that: 10
// measured seconds allow a claim of 20, and 60 allow 90. A claim exactly at the limit is accepted.
bool far_beyond(double claimed_s, double measured_s) {
    return claimed_s > measured_s + std::max(DOUBT_MARGIN_S, measured_s / 2);
}

} // namespace

// A start of zero or below is given as nothing, and PacketSpan::seconds then counts from 0.
std::optional<double> answer_file_start(const nlohmann::json& answer) {
    const nlohmann::json* format = format_of(answer);
    const std::optional<double> start = format ? json_seconds(*format, "start_time") : std::nullopt;
    return start && *start > 0 ? start : std::nullopt;
}

// True makes probe_json list the packets, which takes ffprobe through the file, so the cheap signs
// are weighed here first: the claim itself, then the streams' own lengths, then the size.
bool duration_doubtful(const nlohmann::json& answer, qint64 file_bytes) {
    const std::optional<double> claimed = stated_duration(answer);
    if (!claimed || *claimed <= 0)
        return true;
    if (const std::optional<double> streams = longest_stream(answer))
        return far_beyond(*claimed, *streams);
    // A file of 1,000,000 bytes holds 8,000,000 bits, enough for 500 seconds at the least rate, so
    // a claim of 501 is doubted. The cast comes before the multiplication, which therefore cannot
    // overflow an integer.
    return static_cast<double>(file_bytes) * 8 < LEAST_BITS_PER_S * *claimed;
}

// A packet with a time moves the latest end, kept as a maximum because packets need not come in
// time order. One without a time can only add its length to its own stream's sum.
void PacketSpan::add(int stream, const QString& pts_time, const QString& duration_time) {
    const std::optional<double> duration = parse_probe_duration(duration_time);
    // An absent, unreadable or negative length counts as 0, so a timed packet still marks its
    // starting point.
    const double length = duration && *duration > 0 ? *duration : 0.0;
    // The empty text is tested first because parse_probe_duration would turn it into 0, and an
    // untimed packet would pass for one at time zero.
    if (const std::optional<double> pts =
            pts_time.isEmpty() ? std::nullopt : parse_probe_duration(pts_time))
        latest_end_ = std::max(latest_end_.value_or(*pts + length), *pts + length);
    else
        untimed_sums_[stream] += length;
}

// Streams play side by side, so the longest counts and not the total: a latest end of 12.5 with a
// file start of 2.5 gives 10, and an untimed sum of 11 then wins.
std::optional<double> PacketSpan::seconds(std::optional<double> file_start) const {
    double longest = 0;
    if (latest_end_)
        longest = *latest_end_ - file_start.value_or(0.0);
    for (const auto& [stream, sum] : untimed_sums_)
        longest = std::max(longest, sum);
    // Whole microseconds, as the texts the packets' times came from.
    longest = std::round(longest * 1e6) / 1e6;
    // No packets, or only packets without length, mean that nothing was measured, which differs
    // from a length of zero.
    return longest > 0 ? std::optional<double>(longest) : std::nullopt;
}

// Without a positive claim the packets' length is taken even when it is empty, which leaves the
// duration unknown. A positive claim gives way only to a measured length that it far exceeds; when
// the listing failed, it stands.
void settle_duration(ProbeInfo& info, const nlohmann::json& answer,
                     std::optional<double> packets_s) {
    const std::optional<double> claimed = stated_duration(answer);
    const bool unknown = !claimed || *claimed <= 0;
    if (unknown || (packets_s && info.duration && far_beyond(*info.duration, *packets_s)))
        info.duration = packets_s;
}

ProbeInfo probe_media(const QString& ffprobe, const QString& video) {
    if (std::optional<ProbeInfo> info = probe_in_process(video))
        return std::move(*info);
    return probe_json(ffprobe, video);
}

// Tries the header alone first, then the full in-process probe, and ffprobe last; each is used
// only when the one before gives no answer.
ProbeInfo probe_tracks(const QString& ffprobe, const QString& written) {
    if (std::optional<ProbeInfo> info = probe_header_in_process(written))
        return std::move(*info);
    return probe_media(ffprobe, written);
}

namespace {

// The played length by ffprobe's list of the picture and sound packets, from `from_s` on (the
// whole file when not given).
std::optional<double> packet_seconds(const QString& ffprobe, const QString& video,
                                     std::optional<double> file_start,
                                     std::optional<double> from_s = std::nullopt) {
    QStringList args{ffprobe, u"-v"_s, u"error"_s};
    if (from_s)
        args << u"-read_intervals"_s << QString::number(*from_s, 'f', 6) + u'%';
    args << u"-show_entries"_s << u"packet=codec_type,stream_index,pts_time,duration_time"_s
         << u"-of"_s << u"csv=p=0"_s << path_argument(video);
    QByteArray listing;
    try {
        listing = run_check_output(args);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    PacketSpan span;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() != 4 || (fields[0] != "video" && fields[0] != "audio"))
            continue;
        const QString pts = QString::fromLatin1(fields[2]);
        span.add(fields[1].toInt(), pts == u"N/A"_s ? QString() : pts,
                 QString::fromLatin1(fields[3]));
    }
    return span.seconds(file_start);
}

// Whether a file of the QuickTime family was cut off inside its data: its header, at the front,
// still claims the whole length, but the packets of its last second are not there (those of a
// whole file end within a frame of its length). ffprobe reads only that second.
bool cut_inside_its_data(const QString& ffprobe, const QString& video, const nlohmann::json& json,
                         const ProbeInfo& info) {
    const nlohmann::json* format = format_of(json);
    if (format == nullptr || !info.duration || *info.duration <= 1.0 ||
        !QString::fromStdString(format->value("format_name", std::string())).startsWith(u"mov,"_s))
        return false;
    const std::optional<double> file_start = answer_file_start(json);
    const double last_second = file_start.value_or(0.0) + *info.duration - 1.0;
    const std::optional<double> played = packet_seconds(ffprobe, video, file_start, last_second);
    return !played || *played < *info.duration - CUT_MARGIN_S;
}

} // namespace

ProbeInfo probe_json(const QString& ffprobe, const QString& video) {
    QByteArray answer;
    try {
        answer = run_check_output(
            {ffprobe, u"-v"_s, u"error"_s, u"-show_entries"_s,
             u"format=format_name,duration,start_time:format_tags=creation_time,"
             "com.apple.quicktime.creationdate,com.android.capture.fps:stream=codec_type,"
             "codec_name,width,height,pix_fmt,avg_frame_rate,r_frame_rate,start_time,duration:"
             "stream_tags=rotate,creation_time:stream_side_data=rotation"_s,
             u"-of"_s, u"json"_s, path_argument(video)});
    } catch (const std::exception&) {
        return {};
    }
    const nlohmann::json json = nlohmann::json::parse(
        answer.constData(), answer.constData() + answer.size(), nullptr, false);
    ProbeInfo info = read_probe_answer(json);
    if (!json.is_object())
        return info;
    if (duration_doubtful(json, QFileInfo(video).size())) {
        settle_duration(info, json, packet_seconds(ffprobe, video, answer_file_start(json)));
    } else if (cut_inside_its_data(ffprobe, video, json, info)) {
        if (const std::optional<double> played =
                packet_seconds(ffprobe, video, answer_file_start(json)))
            info.duration = played;
    }
    return info;
}

// HEVC under any of these names, in any letter case, keeps its format; other codecs and an empty
// name get H.264. The two numbers are the encoders' own default CRF values and lie on different
// scales, so they cannot be swapped.
EncoderChoice choose_encoder_and_crf(const QString& codec) {
    const QString name = codec.trimmed().toLower();
    if (name == u"hevc"_s || name == u"h265"_s || name == u"h.265"_s || name == u"x265"_s)
        return {u"libx265"_s, 28};
    return {u"libx264"_s, 23};
}

// An existing picture at that path is overwritten because of -y. The stop function is handed on to
// run_check_call, and an exception from there passes through to the caller.
void extract_first_frame(const QString& ffmpeg, const QString& video, const QString& png,
                         const std::function<bool()>& stop) {
    // Only ffmpeg's errors reach the terminal, and only when something fails.
    run_check_call({ffmpeg, u"-y"_s, u"-loglevel"_s, u"error"_s, u"-i"_s, path_argument(video),
                    u"-frames:v"_s, u"1"_s, u"-q:v"_s, u"2"_s, path_argument(png)},
                   stop);
}

} // namespace korvel
