#include "batch/creation_time_tag.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

// Each container's reach, at its edges: MP4 keeps whole seconds from 1970-01-01 00:00:01 to
// 2040-02-06 06:28:15 as FFmpeg reads them back, Matroska nanoseconds from 1708 to 2293 (before
// 1970 to the second). Past the reach the tag is left out, with the container's range to tell.
TEST(CreationTimeTag, WritesOnlyWhatTheContainerHolds) {
    struct Case {
        const char* start;
        QString out;
        QString text; // "" when left out
    };
    const Case cases[] = {
        {"2024-05-13T00:30:00.250Z", u"a.mp4"_s, u"2024-05-13T00:30:00.250000Z"_s},
        {"1970-01-01T00:00:01Z", u"a.MOV"_s, u"1970-01-01T00:00:01.000000Z"_s},
        {"1970-01-01T00:00:00.999Z", u"a.mp4"_s, {}}, // a stored 0 is no time at all
        {"1969-12-31T23:59:59Z", u"a.m4v"_s, {}},     // read back as 2036
        {"1899-05-13T00:30:00Z", u"a.mp4"_s, {}},
        {"2040-02-06T06:28:15.999Z", u"a.mp4"_s, u"2040-02-06T06:28:15.999000Z"_s},
        {"2040-02-06T06:28:16Z", u"a.mov"_s, {}},
        {"9999-12-31T23:59:59Z", u"a.mp4"_s, {}},
        {"1899-05-13T00:30:00Z", u"a.mkv"_s, u"1899-05-13T00:30:00.000000Z"_s},
        {"1969-12-31T23:59:59.500Z", u"a.mkv"_s, u"1969-12-31T23:59:59.000000Z"_s},
        {"1708-09-22T00:12:44Z", u"a.mkv"_s, u"1708-09-22T00:12:44.000000Z"_s},
        {"1708-09-22T00:12:43.999Z", u"a.mkv"_s, {}},
        {"2293-04-11T23:47:16.854Z", u"a.mkv"_s, u"2293-04-11T23:47:16.854000Z"_s},
        {"2293-04-11T23:47:16.855Z", u"a.mkv"_s, {}},
        {"2300-01-01T00:00:00Z", u"a.mkv"_s, {}},
        {"1899-05-13T00:30:00Z", u"a.avi"_s, u"1899-05-13T00:30:00.000000Z"_s},
    };
    for (const Case& c : cases) {
        const CreationTimeTag tag = creation_time_tag(utc(c.start), c.out);
        ASSERT_TRUE(tag.text.has_value()) << c.start;
        EXPECT_EQ(*tag.text, c.text) << c.start << " " << c.out.toStdString();
        EXPECT_EQ(tag.refusal.isEmpty(), !c.text.isEmpty()) << c.start;
    }
    EXPECT_EQ(creation_time_tag(utc("1899-05-13T00:30:00Z"), u"a.mp4"_s).refusal,
              u"MP4 文件的 creation_time 只能记录 UTC 1970-01-01 00:00:01 至 2040-02-06 06:28:15 "
              u"之间的时间"_s);
    EXPECT_EQ(creation_time_tag(utc("2300-01-01T00:00:00Z"), u"a.mkv"_s).refusal,
              u"MKV 文件的 creation_time 只能记录 UTC 1708-09-22 00:12:44 至 2293-04-11 23:47:16 "
              u"之间的时间"_s);
    // A start with no place in UTC keeps the source's tag.
    const CreationTimeTag none = creation_time_tag(std::nullopt, u"a.mp4"_s);
    EXPECT_FALSE(none.text.has_value());
    EXPECT_TRUE(none.refusal.isEmpty());
}

} // namespace
