/*
 * Feeds raw sidecar bytes to dji_srt_start and sony_xml_start and compares the whole SidecarStart
 * that comes back. Its first member holds the start as text, its second a message, and each row of
 * the two tables expects just one of them. Subtitle starts are worked back to second 0 of the clip
 * and written with six decimals, while the XML date is expected exactly as it stands.
 */
#include "timetext/sidecar_time.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Two frames of a newer drone's SRT, as a Mini 4 Pro writes them.
const QByteArray NEWER =
    "1\n00:00:00,000 --> 00:00:00,033\n"
    "<font size=\"28\">FrameCnt: 1, DiffTime: 33ms\n2024-05-13 08:30:00.123\n"
    "[iso: 100] [shutter: 1/500.0] [fnum: 1.7] [ev: 0] [color_md: default] [focal_len: 24.00] "
    "[latitude: 22.543096] [longitude: 114.057865] [rel_alt: 1.200 abs_alt: 45.678] [ct: 5500] "
    "</font>\n\n"
    "2\n00:00:00,033 --> 00:00:00,066\n"
    "<font size=\"28\">FrameCnt: 2, DiffTime: 33ms\n2024-05-13 08:30:00.156\n</font>\n\n";

// An older model: the date with dots, home point and GPS on the lines before.
const QByteArray OLDER = "1\n00:00:00,000 --> 00:00:01,000\n"
                         "HOME(114.0579,22.5431) 2024.05.13 08:30:00\n"
                         "GPS(114.0580,22.5432,17) BAROMETER:45.6\n"
                         "ISO:100 Shutter:500 EV:0 Fnum:F2.8 \n\n"
                         "2\n00:00:01,000 --> 00:00:02,000\n"
                         "HOME(114.0579,22.5431) 2024.05.13 08:30:01\n\n";

// text is taken by value, so replace() changes a copy and the shared constant keeps its bare line
// feeds for the other rows.
QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

struct SrtCase {
    const char* what;
    QByteArray bytes;
    SidecarStart expected;
};

class DjiSrtStart : public testing::TestWithParam<SrtCase> {};

TEST_P(DjiSrtStart, ReadsTheFirstFrame) {
    EXPECT_EQ(dji_srt_start(GetParam().bytes), GetParam().expected) << GetParam().what;
}

// The subtitle's .123 comes out as .123000, and a subtitle with no fraction as .000000. The empty
// second member means that a message alongside the start fails the row.
const SidecarStart AT_123{u"2024-05-13 08:30:00.123000"_s, {}};
const SidecarStart AT_0{u"2024-05-13 08:30:00.000000"_s, {}};

// The start is the date in the first subtitle less that subtitle's own time: 08:30:02.623 - 2.5 s
// = 08:30:00.123. The same sum takes 0001-01-01 00:00:01 less 5 s out of the range, hence its own
// message. NEWER's first subtitle is 288 bytes long, so left(300) ends in the timing line of the
// second. The UTF-16 row counts two bytes for each code unit and copies them in host order, which
// the FF FE mark matches on a little-endian machine.
INSTANTIATE_TEST_SUITE_P(
    Forms, DjiSrtStart,
    testing::Values(
        SrtCase{"newer", NEWER, AT_123}, SrtCase{"older", OLDER, AT_0},
        SrtCase{"newer, CRLF, BOM", "\xef\xbb\xbf" + crlf(NEWER), AT_123},
        SrtCase{"older, CRLF", crlf(OLDER), AT_0},
        SrtCase{"UTF-16 with its mark",
                QByteArray("\xff\xfe") +
                    QByteArray(reinterpret_cast<const char*>(QString::fromUtf8(OLDER).utf16()),
                               QString::fromUtf8(OLDER).size() * 2),
                AT_0},
        SrtCase{"blank lines before, cut inside the second subtitle", "\n\n" + NEWER.left(300),
                AT_123},
        // A file cut at the front: its first subtitle shows the frame 2.5 s into the clip.
        SrtCase{"first subtitle after 0",
                "63\n00:00:02,500 --> 00:00:02,533\nFrameCnt: 63\n2024-05-13 08:30:02.623\n\n",
                AT_123},
        SrtCase{"no counter line, dot before the milliseconds",
                "00:00:00.000 --> 00:00:00.033\n2024-05-13 08:30:00.123\n", AT_123},
        SrtCase{"empty", "", {{}, u"不是 SRT 字幕（第一条字幕没有时间轴）"_s}},
        SrtCase{"no timing", "1\nhello\n", {{}, u"不是 SRT 字幕（第一条字幕没有时间轴）"_s}},
        SrtCase{"a time only in the second subtitle",
                "1\n00:00:00,000 --> 00:00:01,000\nF/2.8\n\n2\n00:00:01,000 --> "
                "00:00:02,000\n2024-05-13 08:30:01\n",
                {{}, u"第一条字幕里没有日期时间"_s}},
        SrtCase{"no real date",
                "1\n00:00:00,000 --> 00:00:01,000\n2024-02-30 08:30:00\n",
                {{}, u"第一条字幕里没有日期时间"_s}},
        SrtCase{"before the calendar",
                "1\n00:00:05,000 --> 00:00:06,000\n0001-01-01 00:00:01\n",
                {{}, u"第一条字幕的时间超出可表示的范围"_s}}));

struct XmlCase {
    const char* what;
    QByteArray bytes;
    SidecarStart expected;
};

class SonyXmlStart : public testing::TestWithParam<XmlCase> {};

TEST_P(SonyXmlStart, ReadsTheCreationDate) {
    EXPECT_EQ(sony_xml_start(GetParam().bytes), GetParam().expected) << GetParam().what;
}

// creation goes in as raw XML, so an empty argument gives a well-formed document with no
// CreationDate at all. The root's lastUpdate is a week later, 2024-05-20, so a reader that took
// that date instead would fail the rows.
QByteArray clip_xml(const QByteArray& creation) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "lastUpdate=\"2024-05-20T19:00:00+08:00\">\r\n"
           "\t<TargetMaterial umidRef=\"060A2B340101010501010D4313000000\"/>\r\n"
           "\t<Duration value=\"750\"/>\r\n"
           "\t<LtcChangeTable tcFps=\"25\" halfStep=\"false\">\r\n"
           "\t\t<LtcChange frameCount=\"0\" value=\"00300008\" status=\"increment\"/>\r\n"
           "\t</LtcChangeTable>\r\n" +
           creation +
           "\t<VideoFormat><VideoFrame videoCodec=\"AVC_3840_2160_HP@L51\" "
           "captureFps=\"25p\" formatFps=\"25p\"/></VideoFormat>\r\n"
           "\t<Device manufacturer=\"Sony\" modelName=\"ILCE-7SM3\" serialNo=\"1234567\"/>\r\n"
           "</NonRealTimeMeta>\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SonyXmlStart,
    testing::Values(XmlCase{"with its offset",
                            clip_xml("\t<CreationDate value=\"2024-05-13T08:30:00+08:00\"/>\r\n"),
                            {u"2024-05-13T08:30:00+08:00"_s, {}}},
                    XmlCase{"with a mark, without an offset",
                            "\xef\xbb\xbf" +
                                clip_xml("<CreationDate value=\"2024-05-13T08:30:00\"/>\n"),
                            {u"2024-05-13T08:30:00"_s, {}}},
                    XmlCase{"not a date",
                            clip_xml("<CreationDate value=\"yesterday\"/>"),
                            {{}, u"CreationDate 不是日期时间：\"yesterday\""_s}},
                    XmlCase{"none", clip_xml(""), {{}, u"没有 CreationDate"_s}},
                    XmlCase{"broken before it",
                            "<NonRealTimeMeta><Duration value=\"1\">\n<CreationDate",
                            {{}, u"XML 格式不正确（第 2 行）"_s}},
                    XmlCase{"not XML", "garbage", {{}, u"XML 格式不正确（第 1 行）"_s}}));

} // namespace
