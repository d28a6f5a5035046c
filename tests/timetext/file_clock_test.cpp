/*
 * Checks how the start of a recording is chosen from the clocks a clip may carry, and the reading
 * and wording of the zones, offsets, rates and settings that steer the choice. The ladder cases
 * feed FileFacts and ClockRules to find_file_start and compare the start, its source and the note.
 * Together they fix this order: typed start, GPS, sidecar, QuickTime date, file name,
 * creation_time, modification time. Starts are compared as text, so a plain wall time differs from
 * the same time with an offset. Several tests change one set of facts or rules step by step, so
 * their lines depend on the order.
 */
#include "timetext/dtparse.h"
#include "timetext/file_clock.h"
#include "timetext/zone_names.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The text carries no offset, and setTimeSpec keeps the digits and relabels them as UTC instead of
// converting: "2024-05-13T00:31:00.250" becomes 00:31:00.250 UTC.
QDateTime utc_time(const char* iso) {
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Sets only the zone and the reading of creation_time; the correction, name pattern and clock rate
// keep their defaults. Without a second argument creation_time is read as UTC at the start of the
// recording.
ClockRules rules_in(const char* zone, CreationTimeAs reading = CreationTimeAs::UtcStart) {
    ClockRules rules;
    rules.zone = QTimeZone(QByteArray(zone));
    rules.creation_time_as = reading;
    return rules;
}

// One clip as a camera, phone or recorder leaves it, and the start the ladder must give.
struct ClipCase {
    // Names the case in failure output through PrintTo below. Without that function GoogleTest
    // would fall back to dumping the bytes of the struct.
    const char* habit;
    // The rows fill this by position: path, length in seconds (nullopt when unknown), a value that
    // is 0 in every row, creation_time, QuickTime creation date and modification time. Changing
    // the order of the fields in FileFacts would shift the meaning of the rows.
    FileFacts facts;
    ClockRules rules;
    // The text ends in an offset when the source gave an instant that was placed in a zone or
    // brought its own offset. It has none when the source gave a local wall time, as most file
    // names do.
    QString start; // instant_text; "" for none
    StartSource source;
    // Compared in full, so a row with {} also states that no remark may appear.
    QString note;
    friend void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.habit; }
};

// Adds nothing to the base class except the parameter type. Both instantiations below run the same
// test body, one for the habits of devices and one for zones and clock changes.
class FindFileStart : public testing::TestWithParam<ClipCase> {};

// A length is taken off before the zone's offset is looked up. In the Berlin row a clip of 3600
// seconds ends at 01:30 UTC, in summer time; its start is 00:30 UTC, still winter time, so the
// text is 01:30 with +01:00. Taking the hour off the local end, 03:30 with +02:00, would give
// 02:30, a time that Berlin skipped that night.
TEST_P(FindFileStart, ClimbsTheLadder) {
    const ClipCase& c = GetParam();
    const FoundStart found = find_file_start(c.facts, c.rules);
    // A missing start is turned into an empty string, so the row without any time goes through the
    // same comparison and the optional is not read while empty.
    EXPECT_EQ(found.start ? instant_text(*found.start) : QString(), c.start);
    EXPECT_EQ(found.source, c.source);
    EXPECT_EQ(found.note, c.note);
}

// Expected when the time in the name plus the length comes close to creation_time. For example
// 08:30:00 in Shanghai plus 60 seconds is 00:31:00 UTC, and a creation_time of 00:31:01 still
// counts as the end. The note appears even when the QuickTime date wins, as in the first Pixel
// row.
const QString END_NOTE = u"creation_time 约等于文件名时间加时长，标记的是录制结束"_s;
// The note for a start that rests on the modification time alone. Cases with a further remark,
// such as an unknown length, append it to this text.
const QString MTIME_NOTE = u"只有修改时间，可能不准"_s;

// The four readings of creation_time differ in two ways. A local reading keeps the digits and
// shows no offset, while a UTC reading is converted to the zone. An end reading takes off the
// length: 00:31:00 UTC less 60 seconds is 08:30:00 in Shanghai, and 08:31:30 local less 90 seconds
// is 08:30:00. The modification time also counts as an end, so 00:31:00.250 UTC gives
// 08:30:00.250. With no length nothing is taken off and the note says so. A name like 20241345,
// month 13 and day 45, is passed over for the next source.
INSTANTIATE_TEST_SUITE_P(
    VendorHabits, FindFileStart,
    testing::Values(
        ClipCase{"GoPro, local creation_time at the start",
                 {u"GX010042.MP4"_s,
                  61.5,
                  0,
                  u"2024-05-13T08:30:00.000000Z"_s,
                  {},
                  utc_time("2024-05-13T07:00:00")},
                 rules_in("Asia/Shanghai", CreationTimeAs::LocalStart),
                 u"2024-05-13 08:30:00.000000"_s,
                 StartSource::CreationTime,
                 {}},
        ClipCase{"Android phone, UTC creation_time at the end",
                 {u"clip0007.mp4"_s, 60.0, 0, u"2024-05-13T00:31:00.000000Z"_s, {}, {}},
                 rules_in("Asia/Shanghai", CreationTimeAs::UtcEnd),
                 u"2024-05-13 08:30:00.000000+08:00"_s,
                 StartSource::CreationTime,
                 {}},
        ClipCase{"camera writing local time at the end",
                 {u"MVI_0001.MOV"_s, 90.0, 0, u"2024-05-13T08:31:30.000000Z"_s, {}, {}},
                 rules_in("Asia/Shanghai", CreationTimeAs::LocalEnd),
                 u"2024-05-13 08:30:00.000000"_s,
                 StartSource::CreationTime,
                 {}},
        ClipCase{"end-stamped clip of unknown length",
                 {u"clip.mp4"_s, std::nullopt, 0, u"2024-05-13T00:31:00.000000Z"_s, {}, {}},
                 rules_in("Asia/Shanghai", CreationTimeAs::UtcEnd),
                 u"2024-05-13 08:31:00.000000+08:00"_s,
                 StartSource::CreationTime,
                 u"时长未知，creation_time 只能当作录制开始"_s},
        ClipCase{"iPhone, creation date with +0800 beats UTC creation_time",
                 {u"IMG_0421.MOV"_s,
                  12.0,
                  0,
                  u"2024-05-13T00:30:05.000000Z"_s,
                  u"2024-05-13T08:30:00+0800"_s,
                  {}},
                 rules_in("Europe/Berlin"),
                 u"2024-05-13 08:30:00.000000+08:00"_s,
                 StartSource::AppleCreationDate,
                 {}},
        ClipCase{"Pixel, creation date with +08:00 and a UTC name",
                 {u"PXL_20240513_003000123.mp4"_s,
                  12.0,
                  0,
                  u"2024-05-13T00:30:12.000000Z"_s,
                  u"2024-05-13T08:30:00+08:00"_s,
                  {}},
                 rules_in("Europe/Berlin"),
                 u"2024-05-13 08:30:00.000000+08:00"_s,
                 StartSource::AppleCreationDate,
                 END_NOTE},
        ClipCase{"Pixel UTC name only",
                 {u"PXL_20240513_003000123.mp4"_s, 12.0, 0, {}, {}, {}},
                 rules_in("Asia/Shanghai"),
                 u"2024-05-13 08:30:00.123000+08:00"_s,
                 StartSource::FileName,
                 u"文件名里是 UTC 时间，已换算到所选时区"_s},
        ClipCase{"unreadable creation date falls to the name",
                 {u"VID_20240513_083000.mp4"_s, 12.0, 0, {}, u"unknown"_s, {}},
                 rules_in("Asia/Shanghai"),
                 u"2024-05-13 08:30:00.000000"_s,
                 StartSource::FileName,
                 {}},
        ClipCase{"Nextbase name beats creation_time",
                 {u"240513_083000_001.MP4"_s, 180.0, 0, u"2024-05-13T06:00:00.000000Z"_s, {}, {}},
                 rules_in("Europe/Berlin"),
                 u"2024-05-13 08:30:00.000000"_s,
                 StartSource::FileName,
                 {}},
        ClipCase{"phone name and creation_time at the end",
                 {u"VID_20240513_083000.mp4"_s, 60.0, 0, u"2024-05-13T00:31:01.000000Z"_s, {}, {}},
                 rules_in("Asia/Shanghai"),
                 u"2024-05-13 08:30:00.000000"_s,
                 StartSource::FileName,
                 END_NOTE},
        ClipCase{"name and creation_time at the start say nothing",
                 {u"VID_20240513_083000.mp4"_s, 60.0, 0, u"2024-05-13T00:30:00.000000Z"_s, {}, {}},
                 rules_in("Asia/Shanghai"),
                 u"2024-05-13 08:30:00.000000"_s,
                 StartSource::FileName,
                 {}},
        ClipCase{"a name that is no real date falls to creation_time",
                 {u"20241345_083000.mp4"_s, 60.0, 0, u"2024-05-13T00:30:00.000000Z"_s, {}, {}},
                 rules_in("Asia/Shanghai"),
                 u"2024-05-13 08:30:00.000000+08:00"_s,
                 StartSource::CreationTime,
                 {}},
        ClipCase{"only the modification time",
                 {u"clip.mp4"_s, 60.0, 0, {}, {}, utc_time("2024-05-13T00:31:00.250")},
                 rules_in("Asia/Shanghai"),
                 u"2024-05-13 08:30:00.250000+08:00"_s,
                 StartSource::ModifiedTime,
                 MTIME_NOTE},
        ClipCase{"only the modification time, length unknown",
                 {u"clip.ts"_s, std::nullopt, 0, u"garbage"_s, {}, utc_time("2024-05-13T00:31:00")},
                 rules_in("Asia/Shanghai"),
                 u"2024-05-13 08:31:00.000000+08:00"_s,
                 StartSource::ModifiedTime,
                 MTIME_NOTE + u"；时长未知，未减去时长"_s},
        ClipCase{"no time at all",
                 {u"clip.mp4"_s, 60.0, 0, {}, {}, {}},
                 rules_in("Asia/Shanghai"),
                 {},
                 StartSource::None,
                 u"文件里找不到录制时间"_s}));

// UTC values take the zone's offset at that very instant, also across a clock change.
INSTANTIATE_TEST_SUITE_P(
    ZonesAndDaylightSaving, FindFileStart,
    testing::Values(ClipCase{"Berlin, last second of winter time",
                             {u"a.mp4"_s, 10.0, 0, u"2024-03-31T00:59:59.000000Z"_s, {}, {}},
                             rules_in("Europe/Berlin"),
                             u"2024-03-31 01:59:59.000000+01:00"_s,
                             StartSource::CreationTime,
                             {}},
                    ClipCase{"Berlin, first second of summer time",
                             {u"a.mp4"_s, 10.0, 0, u"2024-03-31T01:00:00.000000Z"_s, {}, {}},
                             rules_in("Europe/Berlin"),
                             u"2024-03-31 03:00:00.000000+02:00"_s,
                             StartSource::CreationTime,
                             {}},
                    ClipCase{"Berlin, an end in summer time of a clip started in winter time",
                             {u"a.mp4"_s, 3600.0, 0, u"2024-03-31T01:30:00.000000Z"_s, {}, {}},
                             rules_in("Europe/Berlin", CreationTimeAs::UtcEnd),
                             u"2024-03-31 01:30:00.000000+01:00"_s,
                             StartSource::CreationTime,
                             {}},
                    ClipCase{"Berlin, last second of summer time",
                             {u"a.mp4"_s, 10.0, 0, u"2024-10-27T00:59:59.000000Z"_s, {}, {}},
                             rules_in("Europe/Berlin"),
                             u"2024-10-27 02:59:59.000000+02:00"_s,
                             StartSource::CreationTime,
                             {}},
                    ClipCase{"Berlin, back in winter time",
                             {u"a.mp4"_s, 10.0, 0, u"2024-10-27T01:00:00.000000Z"_s, {}, {}},
                             rules_in("Europe/Berlin"),
                             u"2024-10-27 02:00:00.000000+01:00"_s,
                             StartSource::CreationTime,
                             {}},
                    ClipCase{"New York in summer",
                             {u"a.mp4"_s, 10.0, 0, u"2024-05-13T12:30:00.000000Z"_s, {}, {}},
                             rules_in("America/New_York"),
                             u"2024-05-13 08:30:00.000000-04:00"_s,
                             StartSource::CreationTime,
                             {}},
                    ClipCase{"New York in winter, from the modification time",
                             {u"a.mp4"_s, 30.0, 0, {}, {}, utc_time("2024-01-13T13:30:30")},
                             rules_in("America/New_York"),
                             u"2024-01-13 08:30:00.000000-05:00"_s,
                             StartSource::ModifiedTime,
                             MTIME_NOTE},
                    ClipCase{"a QuickTime date in UTC becomes the zone's time",
                             {u"a.mov"_s, 10.0, 0, {}, u"2024-05-13T00:30:00Z"_s, {}},
                             rules_in("Asia/Shanghai"),
                             u"2024-05-13 08:30:00.000000+08:00"_s,
                             StartSource::AppleCreationDate,
                             {}},
                    ClipCase{"a QuickTime date without an offset is taken as it is",
                             {u"a.mov"_s, 10.0, 0, {}, u"2024-05-13T08:30:00"_s, {}},
                             rules_in("America/New_York"),
                             u"2024-05-13 08:30:00.000000"_s,
                             StartSource::AppleCreationDate,
                             {}}));

// A clip with every clock at once, each a different time: a drone's SRT in local time, a
// QuickTime date, a time in its name, a local creation_time and the modification time.
FileFacts clocked_clip() {
    // gps_time stays empty here, so the sidecar is the highest rung until a test sets or clears a
    // field. Because the clocks disagree, the text of the start also shows which of them was used.
    FileFacts facts;
    facts.path = u"DJI_20240513_101010_0001.MP4"_s;
    facts.duration = 60;
    facts.creation_time = u"2024-05-13T16:30:00.000000Z"_s;
    // The next rung below the sidecar: the tests that take the sidecar away expect this source,
    // not the name or creation_time.
    facts.apple_creation_date = u"2024-05-13T09:00:00+0800"_s;
    facts.modified = utc_time("2024-05-20T12:00:00");
    facts.sidecar = u"DJI_20240513_101010_0001.SRT"_s;
    // Has no offset, so the start must come out without one, and its milliseconds must survive.
    facts.sidecar_time = u"2024-05-13 08:30:00.123000"_s;
    return facts;
}

// The sidecar comes after a typed start and before every tag of the file; its local time is
// taken in the footage zone as it is, its offset is kept, and the correction moves it. One that
// gave no start is named in the note of the rung that wins.
TEST(FindFileStart, TheCamerasSidecarComesBeforeTheFilesTags) {
    // The facts and rules are reused and changed down to the end of the test, so each check builds
    // on the changes before it.
    ClockRules rules = rules_in("Asia/Shanghai", CreationTimeAs::LocalStart);
    FileFacts facts = clocked_clip();
    FoundStart found = find_file_start(facts, rules);
    EXPECT_EQ(instant_text(*found.start), u"2024-05-13 08:30:00.123000"_s);
    EXPECT_EQ(found.source, StartSource::Sidecar);
    EXPECT_EQ(found.note, u"取自伴随文件 DJI_20240513_101010_0001.SRT"_s);

    // The facts still hold all their clocks, so this shows that a start passed as third argument
    // outranks them.
    const Instant typed{2024, 1, 1, 0, 0, 0, 0, std::nullopt};
    EXPECT_EQ(find_file_start(facts, rules, typed).source, StartSource::Manual);

    // One second back turns 08:30:00 into 08:29:59. The sidecar's own +07:00 stays, although the
    // footage zone is at +08:00.
    rules.offset_us = -1'000'000;
    facts.sidecar = u"C0001M01.XML"_s;
    facts.sidecar_time = u"2024-05-13T08:30:00+07:00"_s;
    found = find_file_start(facts, rules);
    EXPECT_EQ(instant_text(*found.start), u"2024-05-13 08:29:59.000000+07:00"_s);
    EXPECT_EQ(found.source, StartSource::Sidecar);

    // The sidecar's name stays set while its time is gone. That is what makes the note name the
    // file and the problem, although the start now comes from the QuickTime date.
    facts.sidecar_time.clear();
    facts.sidecar_problem = u"没有 CreationDate"_s;
    found = find_file_start(facts, rules);
    EXPECT_EQ(found.source, StartSource::AppleCreationDate);
    EXPECT_EQ(found.note, u"伴随文件 C0001M01.XML 未采用：没有 CreationDate"_s);

    // With no sidecar at all the same rung wins. The correction of minus one second is still in
    // the rules, but only the source is compared here.
    facts = clocked_clip();
    facts.sidecar.clear();
    facts.sidecar_time.clear();
    EXPECT_EQ(find_file_start(facts, rules).source, StartSource::AppleCreationDate);
}

// A GoPro's GPS time comes after a typed start and before the sidecar and every tag: it is UTC,
// shown in the footage zone with the zone's offset, and the correction moves it.
TEST(FindFileStart, AGoProsGpsTimeComesBeforeEveryOtherClock) {
    ClockRules rules = rules_in("Asia/Shanghai", CreationTimeAs::LocalStart);
    FileFacts facts = clocked_clip();
    // Added on top of all the other clocks, so a win here is a win over each of them. 00:29:58.250
    // UTC is 08:29:58.250 in Shanghai, and the fraction must survive the conversion.
    facts.gps_time = u"2024-05-13T00:29:58.250000Z"_s;
    FoundStart found = find_file_start(facts, rules);
    EXPECT_EQ(instant_text(*found.start), u"2024-05-13 08:29:58.250000+08:00"_s);
    EXPECT_EQ(found.source, StartSource::Gps);
    EXPECT_EQ(found.note, u"取自 GoPro 的 GPS 时间（UTC），已换算到所选时区"_s);

    const Instant typed{2024, 1, 1, 0, 0, 0, 0, std::nullopt};
    EXPECT_EQ(find_file_start(facts, rules, typed).source, StartSource::Manual);

    // Two seconds forward carry into the next minute: 08:29:58.250 becomes 08:30:00.250, with the
    // offset unchanged.
    rules.offset_us = 2'000'000;
    EXPECT_EQ(instant_text(*find_file_start(facts, rules).start),
              u"2024-05-13 08:30:00.250000+08:00"_s);

    // Without a GPS time the ladder goes on with the sidecar, which was there all along.
    facts.gps_time.clear();
    EXPECT_EQ(find_file_start(facts, rules).source, StartSource::Sidecar);
}

TEST(FindFileStart, CorrectsEveryFoundStartButNoTypedOne) {
    ClockRules rules = rules_in("Europe/Berlin");
    // Corrections are in microseconds, so this is a minute and a half forward.
    rules.offset_us = 90'000'000;
    // 00:59:00 UTC plus 90 seconds is 01:00:30 UTC, half a minute after Berlin changed to summer
    // time, hence 03:00:30 with +02:00. Adding to the local 01:59:00 instead would give 02:00:30,
    // which did not exist that night.
    const FileFacts berlin_night{u"a.mp4"_s, 10.0, 0, u"2024-03-31T00:59:00.000000Z"_s, {}, {}};
    // The corrected instant is placed in the zone, so the clock change still counts.
    EXPECT_EQ(instant_text(*find_file_start(berlin_night, rules).start),
              u"2024-03-31 03:00:30.000000+02:00"_s);
    // A time from a name is a wall time without an offset, so the correction is plain arithmetic:
    // 08:30:00 plus 90 seconds is 08:31:30.
    const FileFacts named{u"20240513_083000_F.MP4"_s, 10.0, 0, {}, {}, {}};
    EXPECT_EQ(instant_text(*find_file_start(named, rules).start), u"2024-05-13 08:31:30.000000"_s);
    // One hour back from here on. The QuickTime date moves to 07:30 but keeps its own +08:00,
    // though the rules name Berlin.
    rules.offset_us = -3'600'000'000LL;
    const FileFacts apple{u"a.mov"_s, 10.0, 0, {}, u"2024-05-13T08:30:00+0800"_s, {}};
    EXPECT_EQ(instant_text(*find_file_start(apple, rules).start),
              u"2024-05-13 07:30:00.000000+08:00"_s);
    // The rules still hold the hour back, and the typed 12:00 must not move. The whole FoundStart
    // is compared, so an unexpected note would fail too.
    const FoundStart typed = find_file_start(named, rules, dtparse(u"2024-06-01 12:00"_s));
    EXPECT_EQ(typed, (FoundStart{dtparse(u"2024-06-01 12:00"_s), StartSource::Manual, {}}));
}

TEST(FindFileStart, AStartOutsideTheCalendarFallsToTheNextSource) {
    // The correction is what pushes the name's time out of range: 00:30 on 1 January of year 1,
    // less an hour, falls before the first year.
    ClockRules rules = rules_in("Asia/Shanghai");
    rules.offset_us = -3'600'000'000LL;
    const FileFacts facts{u"00010101_003000.mp4"_s,       10.0, 0, {}, {},
                          utc_time("2024-05-13T00:30:10")};
    // The next usable source is the modification time: 00:30:10 UTC less 10 seconds of length is
    // 08:30:00 in Shanghai, and the hour back makes it 07:30:00. The note has to give both the
    // remark on this source and the reason the name was dropped.
    const FoundStart found = find_file_start(facts, rules);
    EXPECT_EQ(found.source, StartSource::ModifiedTime);
    EXPECT_EQ(instant_text(*found.start), u"2024-05-13 07:30:00.000000+08:00"_s);
    EXPECT_EQ(found.note, u"只有修改时间，可能不准；“文件名”的时间超出可表示的范围（公元 1 年至 "
                          u"9999 年），未采用"_s);
}

TEST(InstantInUtc, PlacesInstantsOnOneTimeLine) {
    const QTimeZone shanghai(QByteArrayLiteral("Asia/Shanghai"));
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    // An offset in the text wins over the zone argument: 08:30 with +0800 is 00:30 UTC although
    // Berlin is passed.
    EXPECT_EQ(instant_in_utc(dtparse(u"2024-05-13 08:30:00+0800"_s), berlin),
              utc_time("2024-05-13T00:30:00"));
    // Without an offset the zone argument decides, here eight hours ahead of UTC, and the
    // milliseconds are kept.
    EXPECT_EQ(instant_in_utc(dtparse(u"2024-05-13 08:30:00.123"_s), shanghai),
              utc_time("2024-05-13T00:30:00.123"));
    // The same wall time in the same zone gives two results over the year: 07:30 UTC in January
    // with +01:00, and 06:30 UTC in July with +02:00.
    EXPECT_EQ(instant_in_utc(dtparse(u"2024-01-13 08:30:00"_s), berlin),
              utc_time("2024-01-13T07:30:00"));
    EXPECT_EQ(instant_in_utc(dtparse(u"2024-07-13 08:30:00"_s), berlin),
              utc_time("2024-07-13T06:30:00"));
}

TEST(InstantInUtc, AClockChangeGivesNoForeignInstant) {
    // A skipped wall time gives nothing or one of its two readings; a repeated one, one of its two.
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    // Berlin's clocks went from 02:00 straight to 03:00 that night. Read with the summer offset
    // 02:30 is 00:30 UTC, with the winter offset 01:30 UTC.
    const std::optional<QDateTime> skipped =
        instant_in_utc(dtparse(u"2024-03-31 02:30:00"_s), berlin);
    // An empty result is allowed for a skipped time, so the values are checked only when there is
    // one.
    if (skipped) {
        EXPECT_THAT(*skipped, testing::AnyOf(utc_time("2024-03-31T00:30:00"),
                                             utc_time("2024-03-31T01:30:00")));
    }
    // This time happened twice, first with +02:00 and then with +01:00. Unlike above there must be
    // a result, since an empty one matches neither value.
    EXPECT_THAT(instant_in_utc(dtparse(u"2024-10-27 02:30:00"_s), berlin),
                testing::AnyOf(utc_time("2024-10-27T00:30:00"), utc_time("2024-10-27T01:30:00")));
}

TEST(CreationTimeText, WritesSixFractionDigitsInUtc) {
    // A whole second is still written with six zeros, so the text has the same width for any
    // fraction.
    EXPECT_EQ(creation_time_text(utc_time("2024-05-13T00:30:00")),
              u"2024-05-13T00:30:00.000000Z"_s);
    // The time is given in another zone to show that it is converted, not just labelled with Z:
    // 08:30 at +08:00 is 00:30 UTC. The 250 milliseconds are padded to 250000.
    const QDateTime shanghai_time(QDate(2024, 5, 13), QTime(8, 30, 0, 250),
                                  QTimeZone(QByteArrayLiteral("Asia/Shanghai")));
    EXPECT_EQ(creation_time_text(shanghai_time), u"2024-05-13T00:30:00.250000Z"_s);
}

TEST(FootageZone, ReadsIanaIdsUtcAndTheSystemZone) {
    // An empty setting means the zone of the machine, so the expectation is asked from Qt and not
    // written down.
    EXPECT_EQ(footage_zone({}), QTimeZone::systemTimeZone());
    EXPECT_EQ(footage_zone(u"Europe/Berlin"_s)->id(), QByteArrayLiteral("Europe/Berlin"));
    // Spaces around the name are dropped before the lookup, and the id comes back without them.
    EXPECT_EQ(footage_zone(u" Asia/Shanghai "_s)->id(), QByteArrayLiteral("Asia/Shanghai"));
    // Compares the offset and not the id, which leaves open how the returned zone spells its name.
    for (const QString& utc : {u"UTC"_s, u"utc"_s})
        EXPECT_EQ(footage_zone(utc)->offsetFromUtc(QDateTime::currentDateTimeUtc()), 0);
    // Besides misspelt names these are texts that would reach something on disk if they were
    // simply joined to the zone folder: paths with "..", an absolute path, a folder (Asia) and the
    // tables that lie beside the zone files. One of them even leads to a real zone, and must still
    // be refused.
    for (const QString& unknown :
         {u"Mars/Base"_s, u"Europe/berlin2"_s, u"../../../etc/passwd"_s,
          u"Europe/../Asia/Shanghai"_s, u"/usr/share/zoneinfo/Asia/Shanghai"_s, u"Asia/上海"_s,
          u"Asia"_s, u"zone.tab"_s, u"iso3166.tab"_s})
        EXPECT_FALSE(footage_zone(unknown)) << unknown.toStdString();
}

// Qt reads a word it finds no zone file for as a rule text of offset 0: "CST" was UTC under
// another name. Only what the zone database holds, UTC and fixed offsets name a zone.
TEST(FootageZone, WordsThatNameNoZoneAreRefused) {
    // A summer instant, so zones with daylight saving show their summer offset: New York is at -4
    // hours and CST6CDT at -5, while EST stays at -5.
    const QDateTime summer = utc_time("2024-07-01T00:00:00");
    // An empty second value means that the text must be refused, and otherwise it is the offset in
    // seconds. Signs need care: Etc/GMT-8 lies eight hours ahead of UTC, because the database
    // counts those names the other way round, while UTC+8 is read as people write it. The text
    // utc-05:30 gives -(18000 + 1800), as the minutes follow the sign of the hours.
    const std::pair<QString, std::optional<int>> cases[] = {
        {u"CST"_s, {}},
        {u"cst"_s, {}},
        {u"IST"_s, {}},
        {u"Beijing"_s, {}},
        {u"Shanghai"_s, {}},
        {u"China"_s, {}},
        {u"北京时间"_s, {}},
        {u"GMT+8"_s, {}},
        {u"asia/shanghai"_s, {}},
        {u"UTC+15"_s, {}},
        {u"+08:60"_s, {}},
        {u"Asia/Shanghai"_s, 8 * 3600},
        {u"Asia/Chongqing"_s, 8 * 3600}, // an older name the database still holds
        {u"PRC"_s, 8 * 3600},
        {u"EST"_s, -5 * 3600},     // a zone of the database: always five hours behind
        {u"CST6CDT"_s, -5 * 3600}, // and one with daylight saving
        {u"Etc/GMT-8"_s, 8 * 3600},
        {u"America/New_York"_s, -4 * 3600},
        {u"+08:00"_s, 8 * 3600},
        {u" +0800 "_s, 8 * 3600},
        {u"+8"_s, 8 * 3600},
        {u"UTC+8"_s, 8 * 3600},
        {u"utc-05:30"_s, -(5 * 3600 + 1800)},
        {u"-14:00"_s, -14 * 3600},
        {u"UTC"_s, 0},
    };
    for (const auto& [text, offset] : cases) {
        const std::optional<QTimeZone> zone = footage_zone(text);
        // Stops the test when only one side has a value, so *offset below is read only when it
        // holds one.
        ASSERT_EQ(zone.has_value(), offset.has_value()) << text.toStdString();
        if (zone) {
            EXPECT_EQ(zone->offsetFromUtc(summer), *offset) << text.toStdString();
        }
    }
}

// A refusal says what would fit: the zones an abbreviation stands for, the zone of a city or a
// country, the id in its letter case, the offset "GMT+8" means in everyday use.
TEST(UnknownZoneText, NamesWhatWouldFit) {
    // The messages are compared in full, so a change of wording must be made here too. The text is
    // quoted without its outer spaces but in the letter case it was typed in. GMT+8 leads to
    // +08:00, the everyday meaning, not to the database's reversed sign. Mars/Base resembles
    // nothing known and gets the general hint on what may be entered.
    const std::pair<QString, QString> cases[] = {
        {u"CST"_s,
         u"时区不认识：\"CST\" 是时区缩写，可指不同的时区；请改用 IANA 时区名：Asia/Shanghai、"
         u"America/Chicago"_s},
        {u" ist "_s,
         u"时区不认识：\"ist\" 是时区缩写，可指不同的时区；请改用 IANA 时区名：Asia/Kolkata、"
         u"Asia/Jerusalem、Europe/Dublin"_s},
        {u"Beijing"_s, u"时区不认识：\"Beijing\"；可改用 Asia/Shanghai"_s},
        {u"Shanghai"_s, u"时区不认识：\"Shanghai\"；可改用 Asia/Shanghai"_s},
        {u"China"_s, u"时区不认识：\"China\"；可改用 Asia/Shanghai、Asia/Urumqi"_s},
        {u"cn"_s, u"时区不认识：\"cn\"；可改用 Asia/Shanghai、Asia/Urumqi"_s},
        {u"北京时间"_s, u"时区不认识：\"北京时间\"；可改用 Asia/Shanghai"_s},
        {u"new york"_s, u"时区不认识：\"new york\"；可改用 America/New_York"_s},
        {u"asia/shanghai"_s, u"时区不认识：\"asia/shanghai\"；可改用 Asia/Shanghai"_s},
        {u"GMT+8"_s, u"时区不认识：\"GMT+8\"；可改用 +08:00"_s},
        {u"Mars/Base"_s,
         u"时区不认识：\"Mars/Base\"（应为 IANA 时区名，如 Asia/Shanghai，或 UTC、+08:00 "
         u"这样的偏移；留空则用系统时区）"_s},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(unknown_zone_text(text), message) << text.toStdString();
    // A country with many zones must not flood the message: at most six are offered, and Chicago
    // has to be among them.
    EXPECT_LE(zone_suggestions(u"United States"_s).size(), 6);
    EXPECT_TRUE(zone_suggestions(u"United States"_s).contains(u"America/Chicago"_s));
}

struct OffsetCase {
    QString text;
    // The expected offset in seconds, which keeps the rows readable; empty when the text must be
    // refused.
    std::optional<long long> seconds;
    friend void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.text.toStdString(); }
};

class ParseClockOffset : public testing::TestWithParam<OffsetCase> {};

TEST_P(ParseClockOffset, ReadsSignedHoursMinutesSeconds) {
    const std::optional<long long> micros = parse_clock_offset(GetParam().text);
    // Only a present value is multiplied to microseconds, so 90 becomes 90000000 and a refusal
    // stays empty. An expected 0 is a valid offset and not a refusal.
    const std::optional<long long> expected =
        GetParam().seconds ? std::optional(*GetParam().seconds * 1'000'000) : std::nullopt;
    EXPECT_EQ(micros, expected);
}

// The hours may exceed a day: -36:00:05 is -(129600 + 5) seconds, and +8:05:09 is 28800 + 300 + 9.
// Minutes and seconds end at 59, all three parts are needed, and fractions, a second sign, a
// full-width digit and an enormous hour count are refused.
INSTANTIATE_TEST_SUITE_P(
    Offsets, ParseClockOffset,
    testing::Values(OffsetCase{u"+00:01:30"_s, 90}, OffsetCase{u"-01:00:00"_s, -3600},
                    OffsetCase{u"00:00:10"_s, 10}, OffsetCase{u"+00:00:00"_s, 0},
                    OffsetCase{u" -36:00:05 "_s, -129605}, OffsetCase{u"+8:05:09"_s, 29109},
                    OffsetCase{u""_s, {}}, OffsetCase{u"90"_s, {}}, OffsetCase{u"00:90"_s, {}},
                    OffsetCase{u"+00:60:00"_s, {}}, OffsetCase{u"00:00:60"_s, {}},
                    OffsetCase{u"+-1:00:00"_s, {}}, OffsetCase{u"1:00:00.5"_s, {}},
                    OffsetCase{u"1:00:00:00"_s, {}}, OffsetCase{u"１:00:00"_s, {}},
                    OffsetCase{u"9999999:00:00"_s, {}}));

TEST(ReadClockRules, DefaultsAreTheSystemZoneWithoutCorrection) {
    // Settings nobody touched must leave the found times as they are: no correction, no pattern,
    // and creation_time read as UTC at the start.
    const ClockRules rules = read_clock_rules(JobSettings{});
    EXPECT_EQ(rules.zone, QTimeZone::systemTimeZone());
    EXPECT_EQ(rules.offset_us, 0);
    EXPECT_EQ(rules.name_pattern, QString());
    EXPECT_EQ(rules.creation_time_as, CreationTimeAs::UtcStart);
}

TEST(ReadClockRules, ReadsEverySetting) {
    // Each value differs from its default, so a setting that is not carried over shows up as a
    // mismatch.
    JobSettings settings;
    settings.var_time_zone = u"America/New_York"_s;
    // The minus sign applies to the whole text, which gives ten seconds back, or -10000000
    // microseconds.
    settings.var_clock_offset = u"-00:00:10"_s;
    settings.var_name_pattern = u"{d}.{m}.{Y}-{H}h{M}"_s;
    settings.var_creation_time_as = CreationTimeAs::LocalEnd;
    const ClockRules rules = read_clock_rules(settings);
    EXPECT_EQ(rules.zone.id(), QByteArrayLiteral("America/New_York"));
    EXPECT_EQ(rules.offset_us, -10'000'000);
    EXPECT_EQ(rules.name_pattern, u"{d}.{m}.{Y}-{H}h{M}"_s);
    EXPECT_EQ(rules.creation_time_as, CreationTimeAs::LocalEnd);
}

TEST(ReadClockRules, RefusalsNameTheSetting) {
    // Each function spoils one field of otherwise default settings, so the message can come from
    // that field alone. The lambdas capture nothing and therefore convert to plain function
    // pointers. The last row shows that a pattern is checked as a whole: both missing fields are
    // named in one message.
    const std::vector<std::pair<void (*)(JobSettings&), QString>> cases = {
        {[](JobSettings& s) { s.var_time_zone = u"Mars/Base"_s; },
         u"时区不认识：\"Mars/Base\"（应为 IANA 时区名，如 Asia/Shanghai，或 UTC、+08:00 "
         u"这样的偏移；留空则用系统时区）"_s},
        {[](JobSettings& s) { s.var_time_zone = u"Beijing"_s; },
         u"时区不认识：\"Beijing\"；可改用 Asia/Shanghai"_s},
        {[](JobSettings& s) { s.var_clock_offset = u"1:30"_s; },
         u"时钟校正格式应为 ±HH:MM:SS（如 +00:01:30），但得到 \"1:30\""_s},
        {[](JobSettings& s) { s.var_clock_rate = u"fast"_s; },
         u"时钟速率应为 auto、正数或分数（如 30、0.25、1/4），但得到 \"fast\""_s},
        {[](JobSettings& s) { s.var_name_pattern = u"{Y}{m}{d}"_s; },
         u"文件名时间模式缺少 {H}、{M}（至少要有年、月、日、时、分）"_s},
    };
    for (const auto& [spoil, message] : cases) {
        JobSettings settings;
        spoil(settings);
        try {
            read_clock_rules(settings);
            // Reached only when nothing was thrown. Without this line a setting accepted by
            // mistake would let the test pass.
            ADD_FAILURE() << "accepted: " << message.toStdString();
        } catch (const SettingReadError& e) {
            // The exception carries its text as UTF-8 bytes, which must be decoded before the
            // comparison with a QString.
            EXPECT_EQ(QString::fromUtf8(e.what()), message);
        }
    }
}

// A clock rate: "auto" takes each file's own, a number or a fraction every file's.
TEST(ClockRate, ReadsAutoNumbersAndFractions) {
    using Rate = std::optional<std::optional<double>>;
    // Two levels of optional keep two answers apart. An empty outer value means that the text was
    // refused; a filled outer value with an empty inner one means auto. Fractions are divided out,
    // so 1/4 gives 0.25 and 120/30 gives 4. Zero, negative numbers, a division by zero, exponents
    // and 100000 are refused.
    const std::vector<std::pair<QString, Rate>> cases = {{u"auto"_s, std::optional<double>()},
                                                         {u" AUTO "_s, std::optional<double>()},
                                                         {u"30"_s, 30.0},
                                                         {u"0.25"_s, 0.25},
                                                         {u"1/4"_s, 0.25},
                                                         {u"120/30"_s, 4.0},
                                                         {u""_s, std::nullopt},
                                                         {u"0"_s, std::nullopt},
                                                         {u"-2"_s, std::nullopt},
                                                         {u"1/0"_s, std::nullopt},
                                                         {u"x30"_s, std::nullopt},
                                                         {u"1e3"_s, std::nullopt},
                                                         {u"100000"_s, std::nullopt}};
    for (const auto& [text, rate] : cases)
        EXPECT_EQ(parse_clock_rate(text), rate) << text.toStdString();
    JobSettings settings;
    // In the rules an empty rate stands for auto, so untouched settings behave as if auto had been
    // typed.
    EXPECT_EQ(read_clock_rules(settings).clock_rate, std::nullopt);
    settings.var_clock_rate = u"1/4"_s;
    EXPECT_EQ(read_clock_rules(settings).clock_rate, 0.25);
}

TEST(ClockRate, AutoTakesTheCaptureRateAgainstTheFrameRate) {
    // Default rules have no fixed rate, so it is worked out as frame rate divided by capture rate:
    // 30 / 1 is 30 for a timelapse and 30 / 120 is 0.25 for slow motion. When either rate is 0 the
    // result is 1.0, which leaves the clock unscaled.
    const ClockRules automatic;
    EXPECT_EQ(file_clock_rate(automatic, 1, 30), 30.0);   // timelapse
    EXPECT_EQ(file_clock_rate(automatic, 120, 30), 0.25); // slow motion
    EXPECT_EQ(file_clock_rate(automatic, 0, 30), 1.0);    // no tag
    EXPECT_EQ(file_clock_rate(automatic, 30, 0), 1.0);    // no frame rate
    ClockRules fixed;
    // A fixed rate wins over the file's own: 1 against 30 would give 30 by itself, but the result
    // must be 2.
    fixed.clock_rate = 2.0;
    EXPECT_EQ(file_clock_rate(fixed, 1, 30), 2.0);
    // Whole numbers are written without a decimal point, and fractions without trailing zeros.
    EXPECT_EQ(clock_rate_text(30), u"×30"_s);
    EXPECT_EQ(clock_rate_text(0.25), u"×0.25"_s);
}

TEST(StartSource, HasATextAndAKeyForEachSource) {
    // The text is wording for people and may hold Chinese, while the key is a short lower-case
    // ASCII word. The table is kept by hand: a source added to StartSource is not checked until it
    // gets a row here.
    const std::vector<std::tuple<StartSource, QString, QString>> names = {
        {StartSource::Manual, u"手动"_s, u"manual"_s},
        {StartSource::Gps, u"GPS 时间"_s, u"gps"_s},
        {StartSource::Sidecar, u"伴随文件"_s, u"sidecar"_s},
        {StartSource::AppleCreationDate, u"QuickTime 创建日期"_s, u"quicktime"_s},
        {StartSource::FileName, u"文件名"_s, u"name"_s},
        {StartSource::CreationTime, u"creation_time"_s, u"creation_time"_s},
        {StartSource::ModifiedTime, u"修改时间"_s, u"mtime"_s},
        {StartSource::Chain, u"链式顺延"_s, u"chain"_s},
        {StartSource::FixedStart, u"固定起点"_s, u"fixed"_s},
        {StartSource::TxtList, u"TXT"_s, u"txt"_s},
        {StartSource::None, u"无"_s, u"none"_s},
    };
    for (const auto& [source, text, key] : names) {
        EXPECT_EQ(start_source_text(source), text);
        EXPECT_EQ(start_source_key(source), key);
    }
}

} // namespace
