// GoPro's telemetry (GPMF) is a tree of key-length-value items: a four-letter key, a type letter,
// the size of one sample, a big-endian sample count, then size × count bytes padded to a multiple
// of four. Type 0 nests items (DEVC holds STRMs, a STRM holds one sensor's items).
#include "media/gpmf.h"

#ifdef KORVEL_HAVE_LIBAVFORMAT
extern "C" {
#include <libavformat/avformat.h>
}
#endif

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace korvel {

namespace {

constexpr int MAX_DEPTH = 8;    // DEVC → STRM → items is three; more is no camera's
constexpr int GPS9_FIELDS = 9;  // lat, lon, alt, 2D and 3D speed, days, secs, DOP, fix
constexpr int GPS9_DAYS = 5;    // days since 2000-01-01
constexpr int GPS9_SECONDS = 6; // seconds since midnight, scaled
constexpr int GPS9_FIX = 8;     // 0 none, 2 2D, 3 3D
constexpr long long SECONDS_PER_DAY = 86'400;

struct Item {
    std::string_view key;
    char type = 0;
    std::size_t sample_size = 0;
    std::size_t count = 0;
    const std::uint8_t* data = nullptr; // size × count bytes, inside the buffer
};

std::uint64_t big_endian(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The bytes of one value of a type letter; 0 for a letter that is no fixed-size number.
std::size_t type_size(char type) {
    switch (type) {
    case 'b':
    case 'B':
        return 1;
    case 's':
    case 'S':
        return 2;
    case 'l':
    case 'L':
    case 'f':
    case 'q':
        return 4;
    case 'd':
    case 'j':
    case 'J':
    case 'Q':
        return 8;
    default:
        return 0;
    }
}

// A whole number of a signed or unsigned integer type letter; nothing for another letter.
std::optional<long long> integer_at(const std::uint8_t* bytes, char type) {
    const std::size_t size = type_size(type);
    if (size == 0 || type == 'f' || type == 'd' || type == 'q' || type == 'Q')
        return std::nullopt;
    const std::uint64_t raw = big_endian(bytes, size);
    const bool is_signed = type == 'b' || type == 's' || type == 'l' || type == 'j';
    if (!is_signed || size == 8)
        return static_cast<long long>(raw);
    const std::uint64_t sign = std::uint64_t{1} << (size * 8 - 1);
    return static_cast<long long>(raw ^ sign) - static_cast<long long>(sign);
}

// The items of one level, each checked to lie inside [data, data + size). Nothing when one does
// not: the level is then not read at all.
std::optional<std::vector<Item>> items_of(const std::uint8_t* data, std::size_t size) {
    std::vector<Item> items;
    std::size_t at = 0;
    while (at < size) {
        if (size - at < 8)
            return std::nullopt;
        Item item;
        item.key = std::string_view(reinterpret_cast<const char*>(data + at), 4);
        item.type = static_cast<char>(data[at + 4]);
        item.sample_size = data[at + 5];
        item.count = static_cast<std::size_t>(big_endian(data + at + 6, 2));
        at += 8;
        const std::size_t length = item.sample_size * item.count; // at most 255 × 65535
        const std::size_t padded = (length + 3) / 4 * 4;
        if (padded > size - at)
            return std::nullopt;
        item.data = data + at;
        at += padded;
        // A zero key pads the end of a packet.
        if (item.key != std::string_view("\0\0\0\0", 4))
            items.push_back(item);
    }
    return items;
}

bool plausible(const GpsTime& t) {
    return t.year >= 2000 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= 31 && t.hour < 24 && t.minute < 60 && t.second < 60 && t.hour >= 0 &&
           t.minute >= 0 && t.second >= 0;
}

// GPSU: "yymmddhhmmss.sss", UTC.
std::optional<GpsTime> gpsu_time(const Item& item) {
    if (item.type != 'U' || item.sample_size * item.count < 16)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(item.data);
    const auto digits = [&](int from, int n) -> int {
        int value = 0;
        for (int i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text[12] != '.')
        return std::nullopt;
    GpsTime t{2000 + digits(0, 2), digits(2, 2),  digits(4, 2),        digits(6, 2),
              digits(8, 2),        digits(10, 2), digits(13, 3) * 1000};
    if (digits(0, 2) < 0 || t.microsecond < 0 || !plausible(t))
        return std::nullopt;
    return t;
}

// The civil date `days` after 2000-01-01.
GpsTime date_after_2000(long long days) {
    // Days from 0000-03-01, counted in 400-year eras of 146097 days.
    const long long z = days + 730'425; // 2000-01-01 is day 730425 of that count
    const long long era = z / 146'097;
    const long long doe = z - era * 146'097;
    const long long yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    GpsTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

// The scale of field `field` from a SCAL item: one value for every field, or one per field.
std::optional<long long> scale_of(const Item* scal, int field) {
    if (!scal)
        return 1;
    if (type_size(scal->type) == 0 || scal->sample_size != type_size(scal->type) ||
        scal->count == 0)
        return std::nullopt;
    const std::size_t index = scal->count == 1 ? 0 : static_cast<std::size_t>(field);
    if (index >= scal->count)
        return std::nullopt;
    const std::optional<long long> scale =
        integer_at(scal->data + index * scal->sample_size, scal->type);
    if (!scale || *scale <= 0)
        return std::nullopt;
    return scale;
}

// GPS9: the first sample with a 2D or 3D fix. TYPE names each field's type letter.
std::optional<GpsTime> gps9_time(const Item& item, const Item* type, const Item* scal) {
    std::string_view letters = "lllllllSS"; // the cameras' layout when TYPE is missing
    if (type) {
        if (type->type != 'c')
            return std::nullopt;
        letters = std::string_view(reinterpret_cast<const char*>(type->data),
                                   type->sample_size * type->count);
    }
    if (letters.size() < GPS9_FIELDS)
        return std::nullopt;
    std::array<std::size_t, GPS9_FIELDS> offsets{};
    std::size_t width = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i < GPS9_FIELDS)
            offsets[i] = width;
        const std::size_t size = type_size(letters[i]);
        if (size == 0)
            return std::nullopt;
        width += size;
    }
    if (width != item.sample_size)
        return std::nullopt;
    const std::optional<long long> second_scale = scale_of(scal, GPS9_SECONDS);
    if (!second_scale)
        return std::nullopt;
    for (std::size_t n = 0; n < item.count; ++n) {
        const std::uint8_t* sample = item.data + n * item.sample_size;
        const auto field = [&](int i) { return integer_at(sample + offsets[i], letters[i]); };
        const std::optional<long long> fix = field(GPS9_FIX);
        const std::optional<long long> days = field(GPS9_DAYS);
        const std::optional<long long> scaled = field(GPS9_SECONDS);
        if (!fix || !days || !scaled)
            return std::nullopt;
        if (*fix < 2)
            continue;
        // Both are whole numbers; a day count past 9999 or seconds past midnight are garbage.
        if (*days < 0 || *days > 3'000'000 || *scaled < 0 ||
            *scaled / *second_scale >= SECONDS_PER_DAY)
            return std::nullopt;
        GpsTime t = date_after_2000(*days);
        const long long whole = *scaled / *second_scale;
        const long long part = *scaled % *second_scale;
        t.hour = static_cast<int>(whole / 3600);
        t.minute = static_cast<int>(whole / 60 % 60);
        t.second = static_cast<int>(whole % 60);
        t.microsecond = static_cast<int>(part * 1'000'000 / *second_scale);
        if (!plausible(t))
            return std::nullopt;
        return t;
    }
    return std::nullopt;
}

// One stream's fixed time, from the items of its level.
std::optional<GpsTime> stream_time(const std::vector<Item>& items) {
    const Item* gpsu = nullptr;
    const Item* gpsf = nullptr;
    const Item* gps9 = nullptr;
    const Item* type = nullptr;
    const Item* scal = nullptr;
    for (const Item& item : items) {
        if (item.key == "GPSU")
            gpsu = &item;
        else if (item.key == "GPSF")
            gpsf = &item;
        else if (item.key == "GPS9")
            gps9 = &item;
        else if (item.key == "TYPE")
            type = &item;
        else if (item.key == "SCAL")
            scal = &item;
    }
    if (gps9)
        return gps9_time(*gps9, type, scal);
    if (!gpsu || !gpsf || gpsf->count == 0 || gpsf->sample_size != type_size(gpsf->type))
        return std::nullopt;
    const std::optional<long long> fix = integer_at(gpsf->data, gpsf->type);
    if (!fix || *fix < 2)
        return std::nullopt;
    return gpsu_time(*gpsu);
}

std::optional<GpsTime> first_fix(const std::uint8_t* data, std::size_t size, int depth) {
    if (depth > MAX_DEPTH)
        return std::nullopt;
    const std::optional<std::vector<Item>> items = items_of(data, size);
    if (!items)
        return std::nullopt;
    if (const std::optional<GpsTime> here = stream_time(*items))
        return here;
    for (const Item& item : *items)
        if (item.type == 0)
            if (auto inner = first_fix(item.data, item.sample_size * item.count, depth + 1))
                return inner;
    return std::nullopt;
}

} // namespace

std::optional<GpsTime> gps_time_in_packet(const std::uint8_t* data, std::size_t size) {
    if (!data)
        return std::nullopt;
    return first_fix(data, size, 0);
}

#ifndef KORVEL_HAVE_LIBAVFORMAT

std::optional<GpsReading> read_gopro_gps(const QString&) {
    return std::nullopt;
}

#else

namespace {

// A camera writes one packet a second: ten minutes without a fix is no fix to wait for, and a
// packet is a few kilobytes.
constexpr int MAX_PACKETS = 600;
constexpr int MAX_PACKET_BYTES = 1 << 20;

bool is_telemetry(const AVStream* stream) {
    if (stream->codecpar->codec_tag == MKTAG('g', 'p', 'm', 'd'))
        return true;
    const AVDictionaryEntry* handler = av_dict_get(stream->metadata, "handler_name", nullptr, 0);
    return handler && std::string_view(handler->value).find("GoPro MET") != std::string_view::npos;
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

} // namespace

std::optional<GpsReading> read_gopro_gps(const QString& video) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, video.toUtf8().constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    const std::unique_ptr<AVFormatContext, InputCloser> context(opened);
    int telemetry = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        if (telemetry < 0 && is_telemetry(stream))
            telemetry = static_cast<int>(i);
        else
            stream->discard = AVDISCARD_ALL; // the pictures and the sound are not read
    }
    if (telemetry < 0)
        return std::nullopt;
    const AVStream* stream = context->streams[telemetry];
    const double file_start = context->start_time == AV_NOPTS_VALUE
                                  ? 0.0
                                  : static_cast<double>(context->start_time) / AV_TIME_BASE;
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet)
        return std::nullopt;
    for (int read = 0; read < MAX_PACKETS && av_read_frame(context.get(), packet.get()) >= 0;) {
        const bool ours = packet->stream_index == telemetry;
        const std::int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        std::optional<GpsTime> fix;
        if (ours && packet->size > 0 && packet->size <= MAX_PACKET_BYTES && at != AV_NOPTS_VALUE)
            fix = gps_time_in_packet(packet->data, static_cast<std::size_t>(packet->size));
        av_packet_unref(packet.get());
        if (fix)
            return GpsReading{*fix,
                              static_cast<double>(at) * av_q2d(stream->time_base) - file_start};
        if (ours)
            ++read;
    }
    return std::nullopt;
}

#endif

} // namespace korvel
