#include "subtitle/ass_timeline.h"

#include "base/file_system.h"
#include "base/setting_values.h"
#include "subtitle/rounding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Appends to a buffer sized in advance for the worst case; no per-piece allocation or check.
class Cursor {
public:
    explicit Cursor(char* at) : at_(at) {}
    char* position() const { return at_; }

    void bytes(const QByteArray& data) {
        std::memcpy(at_, data.constData(), size_t(data.size()));
        at_ += data.size();
    }
    template <size_t N> void literal(const char (&text)[N]) {
        std::memcpy(at_, text, N - 1);
        at_ += N - 1;
    }
    void two_digits(unsigned value) {
        *at_++ = char('0' + value / 10);
        *at_++ = char('0' + value % 10);
    }
    void number(long long value) {
        char digits[24];
        int count = 0;
        unsigned long long magnitude =
            value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            *at_++ = '-';
        while (count > 0)
            *at_++ = digits[--count];
    }
    void ass_time(long long ms) {
        // Times are never negative in practice; unsigned division by constants is the cheap kind.
        const long long seconds =
            ms >= 0 ? static_cast<long long>(uint64_t(ms) / 1000u) : floor_div(ms, 1000);
        const long long hours = seconds >= 0 ? static_cast<long long>(uint64_t(seconds) / 3600u)
                                             : floor_div(seconds, 3600);
        const unsigned in_hour = static_cast<unsigned>(seconds - hours * 3600);
        if (hours >= 0 && hours < 10)
            *at_++ = char('0' + hours);
        else
            number(hours);
        *at_++ = ':';
        two_digits(in_hour / 60u);
        *at_++ = ':';
        two_digits(in_hour % 60u);
        *at_++ = '.';
        two_digits(static_cast<unsigned>(ms - seconds * 1000) / 10u);
    }
    // Copies bytes written earlier into the same buffer.
    void repeat(const char* from, qsizetype size) {
        std::memcpy(at_, from, size_t(size));
        at_ += size;
    }
    // UTF-8 of the text as the subtitle reader shows it: braces become parentheses, so that the
    // text can never open or close an override block; a line break (CR LF, CR or LF) becomes the
    // reader's own line break "\N" instead of ending the dialogue line; a backslash before N, n
    // or h gets an invisible word joiner after it, so that it shows as typed instead of breaking
    // the line; a NUL, which would end the reader's text, is left out. At most three bytes per
    // UTF-16 unit.
    void stamp_text(const QString& text) {
        const char16_t* unit = reinterpret_cast<const char16_t*>(text.utf16());
        const char16_t* end = unit + text.size();
        while (unit < end) {
            char32_t c = *unit++;
            if (c < 0x80) {
                switch (c) {
                case u'{':
                    *at_++ = '(';
                    break;
                case u'}':
                    *at_++ = ')';
                    break;
                case u'\r':
                    if (unit < end && *unit == u'\n')
                        ++unit;
                    [[fallthrough]];
                case u'\n':
                    literal("\\N");
                    break;
                case u'\\':
                    *at_++ = '\\';
                    if (unit < end && (*unit == u'N' || *unit == u'n' || *unit == u'h'))
                        literal("\xE2\x81\xA0"); // U+2060 WORD JOINER
                    break;
                case 0:
                    break;
                default:
                    *at_++ = char(c);
                }
            } else if (c < 0x800) {
                *at_++ = char(0xC0 | (c >> 6));
                *at_++ = char(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c < 0xDC00 && unit < end && *unit >= 0xDC00 &&
                       *unit < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (*unit++ - 0xDC00);
                *at_++ = char(0xF0 | (c >> 18));
                *at_++ = char(0x80 | ((c >> 12) & 0x3F));
                *at_++ = char(0x80 | ((c >> 6) & 0x3F));
                *at_++ = char(0x80 | (c & 0x3F));
            } else {
                if (c >= 0xD800 && c < 0xE000)
                    c = 0xFFFD; // a lone surrogate has no UTF-8 form
                *at_++ = char(0xE0 | (c >> 12));
                *at_++ = char(0x80 | ((c >> 6) & 0x3F));
                *at_++ = char(0x80 | (c & 0x3F));
            }
        }
    }

private:
    static long long floor_div(long long a, long long b) {
        const long long q = a / b;
        return (a % b != 0 && a < 0) ? q - 1 : q;
    }
    char* at_;
};

// Everything before the first dialogue line, and the part of every dialogue line that follows
// its times: the override block with position, transparency and scale.
struct Fixed {
    QByteArray head;
    QByteArray override_block;
};

Fixed fixed_parts(int width, int height, const StampStyle& style, const QByteArray& eol) {
    QString font =
        style.font_choice.isEmpty() ? QString::fromUtf16(DEFAULT_ASS_FONT) : style.font_choice;
    // A comma would end the field and shift every later one, a line break would end the style
    // line. The settings refuse both, so only a caller that skipped them meets this.
    for (QChar& c : font)
        if (!is_font_name_text(QString(c)))
            c = u' ';
    // Joined piece by piece: a font name or colour text may itself hold "%1"-like sequences.
    const QString style_line =
        u"Style: st_time,"_s + font + u',' + QString::number(int_setting(style.size_px)) + u',' +
        bgr(style.color) + u",&H000000FF,"_s + bgr(style.outline) +
        u",&H7F000000,0,0,0,0,100,100,"_s + QString::number(int_setting(style.spacing_px)) +
        u",0,1,"_s + QString::number(std::max(0, int_setting(style.outline_width_px))) +
        u",0,7,10,10,10,1"_s;
    const QStringList lines{
        u"[Script Info]"_s,
        u"ScriptType: v4.00+"_s,
        u"PlayResX: %1"_s.arg(width),
        u"PlayResY: %1"_s.arg(height),
        u"ScaledBorderAndShadow: yes"_s,
        QString(),
        u"[V4+ Styles]"_s,
        u"Format: Name,Fontname,Fontsize,PrimaryColour,SecondaryColour,OutlineColour,BackColour,"
        u"Bold,Italic,Underline,StrikeOut,ScaleX,ScaleY,Spacing,Angle,BorderStyle,Outline,"
        u"Shadow,Alignment,MarginL,MarginR,MarginV,Encoding"_s,
        style_line,
        QString(),
        u"[Events]"_s,
        u"Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text"_s,
    };
    Fixed fixed;
    fixed.head = QByteArray("\xEF\xBB\xBF") + lines.join(QString::fromLatin1(eol)).toUtf8();

    const long long alpha = round_half_even((1.0 - style.opacity) * 255.0);
    const QString alpha_tag =
        alpha > 0 ? u"\\alpha&H%1&"_s.arg(QString::number(alpha, 16).toUpper(), 2, u'0')
                  : QString();
    const long long scale = round_half_even(style.scale * 100.0);
    fixed.override_block = u"{\\pos(%1,%2)%3\\fscx%4\\fscy%4}"_s.arg(int_setting(style.x_px))
                               .arg(int_setting(style.y_px))
                               .arg(alpha_tag)
                               .arg(scale)
                               .toUtf8();
    return fixed;
}

// Where the chunks of the file go; false stops the writing.
using ChunkSink = std::function<bool(const char* data, qsizetype size)>;

// Composes the file in chunks of a small buffer that stays in the cache, handing each full chunk
// to the sink. Gives false when the sink refused one.
bool write_ass_timeline(int width, int height, const StampStyle& style,
                        const std::vector<TimeEvent>& events, Platform platform,
                        const ChunkSink& sink) {
    const QByteArray eol = line_break(platform);
    const Fixed fixed = fixed_parts(width, height, style, eol);
    // "Dialogue: 0," + two times of at most 27 bytes each + the fixed fields, before the text.
    const qsizetype event_frame = eol.size() + 12 + 2 * 27 + 20 + fixed.override_block.size();

    std::vector<char> buffer(size_t(std::max<qsizetype>(256 * 1024, fixed.head.size())));
    Cursor cursor(buffer.data());
    auto room_for = [&](qsizetype size) {
        if (cursor.position() + size <= buffer.data() + buffer.size())
            return true;
        if (!sink(buffer.data(), cursor.position() - buffer.data()))
            return false;
        if (size_t(size) > buffer.size())
            buffer.resize(size_t(size));
        cursor = Cursor(buffer.data());
        return true;
    };

    cursor.bytes(fixed.head);
    // An event usually starts where the one before ended: that time text is written once.
    char previous_end[32];
    qsizetype previous_end_size = -1;
    long long previous_end_ms = 0;
    for (const TimeEvent& event : events) {
        if (!room_for(event_frame + 3 * event.text.size())) // UTF-8: at most 3 bytes a unit
            return false;
        cursor.bytes(eol);
        cursor.literal("Dialogue: 0,");
        if (previous_end_size >= 0 && event.start == previous_end_ms)
            cursor.repeat(previous_end, previous_end_size);
        else
            cursor.ass_time(event.start);
        cursor.literal(",");
        char* const end_at = cursor.position();
        cursor.ass_time(event.end);
        previous_end_size = cursor.position() - end_at;
        std::memcpy(previous_end, end_at, size_t(previous_end_size));
        previous_end_ms = event.end;
        cursor.literal(",st_time,,0,0,0,,");
        cursor.bytes(fixed.override_block);
        cursor.stamp_text(event.text);
    }
    return sink(buffer.data(), cursor.position() - buffer.data());
}

} // namespace

QString bgr(const QString& color) {
    QString hex = color.trimmed();
    while (hex.startsWith(u'#'))
        hex.remove(0, 1);
    if (hex.size() != 6)
        hex = u"FFFFFF"_s;
    return u"&H"_s + hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2) + u'&';
}

QString ass_time(long long ms) {
    char buffer[48];
    Cursor cursor(buffer);
    cursor.ass_time(ms);
    return QString::fromLatin1(buffer, cursor.position() - buffer);
}

QByteArray ass_timeline_bytes(int width, int height, const StampStyle& style,
                              const std::vector<TimeEvent>& events, Platform platform) {
    QByteArray out;
    out.reserve(qsizetype(events.size()) * 120 + 1024);
    write_ass_timeline(width, height, style, events, platform,
                       [&out](const char* data, qsizetype size) {
                           out.append(data, size);
                           return true;
                       });
    return out;
}

void build_ass_timeline(const QString& path, int width, int height, const StampStyle& style,
                        const std::vector<TimeEvent>& events, Platform platform) {
    // Written under a temporary name beside the target and renamed when complete, so that an
    // interrupted write never leaves a half file under the real name. No flush to the disk: the
    // file is rewritten for every run and read at once.
    QTemporaryFile file(path + u".XXXXXX"_s);
    QString reason;
    auto to_file = [&file](const char* data, qsizetype size) {
        return file.write(data, size) == size;
    };
    if (!file.open() || !write_ass_timeline(width, height, style, events, platform, to_file) ||
        !file.flush()) {
        reason = file.errorString();
    } else {
        file.close(); // Windows renames no open file
        // Moving over an existing file makes ext4 push the new data to the disk at once, which
        // takes longer than writing the whole file; an old file is removed first instead.
        if (QFileInfo(path).isFile())
            QFile::remove(path);
        reason = replace_file(file.fileName(), path);
    }
    if (!reason.isEmpty()) {
        throw AssWriteError(
            u"无法写入字幕文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason).toStdString());
    }
    file.setAutoRemove(false);
}

} // namespace korvel
