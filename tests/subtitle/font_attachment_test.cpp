/*
 * Checks how a font is chosen, judged by its licence and cut down for embedding with a subtitle
 * script. A script built from a short clip supplies the characters to keep, and the plan turns
 * font, script and run folder into either an attachment or a refusal text. The fixture patches one
 * real font with different embedding bits and keeps the results apart from the run folder, so a
 * test can tell a written subset from the font's own file.
 */
#include "subtitle/font_attachment.h"
#include "subtitle/video_subtitle.h"

#include "support/font_bytes.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// Joins the characters in the order given, so comparing the result checks their order as well as
// their presence. Going through UCS-4 turns a code point above U+FFFF into the surrogate pair
// QString needs.
QString text_of(const std::vector<char32_t>& characters) {
    QString text;
    for (const char32_t c : characters)
        text += QString::fromUcs4(&c, 1);
    return text;
}

// The script of a 3-second clip at midnight before a Monday, with the weekday and a custom text.
QByteArray clip_script() {
    VideoSubtitleRequest request;
    request.start = Instant{2024, 5, 12, 23, 59, 58, 0, std::nullopt};
    request.duration_s = 3;
    request.text.custom_text = u"行车"_s;
    request.text.custom_after = true;
    return video_subtitle_script(request, {}, {}).bytes;
}

TEST(FontAttachment, CollectsTheCharactersTheEventsShow) {
    // Sunday 23:59:58 to Monday 00:00:00: both weekdays, every digit shown, no style-line text.
    EXPECT_EQ(text_of(dialogue_characters(clip_script())), u" -01234589:一日星期行车"_s);
    // The braced blocks are dropped, \N gives no character and \h counts as a space. The space
    // comes first in the result although it is met after "b", because the characters are ordered
    // by code point.
    EXPECT_EQ(text_of(dialogue_characters("Dialogue: 0,0:00:00.00,0:00:01.00,st,,0,0,0,,"
                                          "{\\pos(1,2)\\c&HFF&}A\\Nb\\hc{x}\n")),
              u" Abc"_s);
}

// The extension decides, whatever its case. An empty type marks a format that cannot be attached,
// as for the .pfb here.
TEST(FontAttachment, MimeTypeByExtension) {
    EXPECT_EQ(font_mime_type(u"wqy-microhei.ttc"_s), u"application/x-truetype-font"_s);
    EXPECT_EQ(font_mime_type(u"字体.TTF"_s), u"application/x-truetype-font"_s);
    EXPECT_EQ(font_mime_type(u"Source.otf"_s), u"application/vnd.ms-opentype"_s);
    EXPECT_EQ(font_mime_type(u"old.pfb"_s), QString());
}

class FontAttachmentPlan : public ::testing::Test {
protected:
    // Writes a copy of DejaVu Sans with the given embedding bits, named after them in four hex
    // digits: 0x0100 gives "字体 0100.ttf". Different bits therefore get different files within one
    // test, and the name also carries a space and non-Latin letters through the plan.
    QString font_with(std::uint16_t fs_type) {
        const QString path =
            fonts.filePath(u"字体 %1.ttf"_s.arg(uint(fs_type), 4, 16, QChar(u'0')));
        test::write_file(path, test::with_fs_type(
                                   test::read_file(QString::fromUtf8(test::DEJAVU_SANS)), fs_type));
        return path;
    }
    QTemporaryDir fonts;
    QTemporaryDir run;
};

TEST_F(FontAttachmentPlan, SubsetsIntoTheRunFolderOncePerCharacterSet) {
    const QString font = font_with(0x0000);
    const QByteArray script = clip_script();
    const AttachmentPlan first = plan_font_attachment(font, script, run.path());
    ASSERT_TRUE(first.attachment) << first.refusal.toStdString();
    EXPECT_TRUE(first.refusal.isEmpty());
    EXPECT_EQ(first.attachment->file_name, u"字体 0000.ttf"_s);
    EXPECT_EQ(first.attachment->mime_type, u"application/x-truetype-font"_s);
    EXPECT_TRUE(first.attachment->path.startsWith(run.path() + u'/'));
    EXPECT_EQ(QFileInfo(first.attachment->path).fileName(), first.attachment->file_name);
    // The subset must be under a twentieth of the full font, which rules out a plain copy.
    EXPECT_LT(QFileInfo(first.attachment->path).size() * 20, QFileInfo(font).size());

    const AttachmentPlan again = plan_font_attachment(font, script, run.path());
    EXPECT_EQ(again.attachment, first.attachment);
    // The added event brings in "Z", which the clip's events do not show, so the character set
    // differs and the subset needs a path of its own.
    const AttachmentPlan other =
        plan_font_attachment(font, script + "\nDialogue: 0,a,b,c,,0,0,0,,Z", run.path());
    ASSERT_TRUE(other.attachment);
    EXPECT_NE(other.attachment->path, first.attachment->path);
    // Clocks that differ in digits only share one subset, which holds every digit.
    QByteArray later = script;
    // This takes the digit 8 out of the shown text, so the plan can give the same attachment only
    // if it does not distinguish texts by their digits. The assertion below makes sure the clock
    // was found, since an unchanged script would pass without testing anything.
    later.replace("23:59:58", "13:14:15");
    ASSERT_NE(later, script);
    const AttachmentPlan same = plan_font_attachment(font, later, run.path());
    EXPECT_EQ(same.attachment, first.attachment);
}

// A font file replaced while the program runs is judged by its new licence.
TEST_F(FontAttachmentPlan, ReadsTheLicenceAgainWhenTheFileChanges) {
    const QString font = font_with(0x0000);
    ASSERT_TRUE(plan_font_attachment(font, clip_script(), run.path()).attachment);
    test::write_file(
        font, test::with_fs_type(test::read_file(QString::fromUtf8(test::DEJAVU_SANS)), 0x0002));
    // ReadWrite keeps the contents, whereas WriteOnly alone would truncate the font. The file has
    // to be open for its time to be set.
    QFile file(font);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Only the two embedding bytes differ, so the length is unchanged, and two quick writes may
    // get the same time stamp. Moving the time a minute ahead makes the change visible from the
    // file's date.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(plan_font_attachment(font, clip_script(), run.path()).attachment);
}

TEST(FontAttachment, TheSystemDefaultsFileIsMicrosoftYaHeiWhereThereIsOne) {
    struct Case {
        QStringList present;
        QString expected;
    };
    // With both files present the .ttc wins over the .ttf. Another font such as simhei.ttf is not
    // accepted as a replacement, and the result is then empty.
    const Case cases[] = {
        {{u"msyh.ttc"_s, u"msyh.ttf"_s}, u"/f/msyh.ttc"_s},
        {{u"msyh.ttf"_s}, u"/f/msyh.ttf"_s},
        {{u"simhei.ttf"_s}, QString()},
    };
    for (const Case& c : cases) {
        // Takes the place of the system's font lookup: a name listed as present gives a path under
        // /f/, another name gives an empty string.
        const QString found = system_default_font_file([&](const QString& name) {
            return c.present.contains(name) ? u"/f/"_s + name : QString();
        });
        EXPECT_EQ(found, c.expected) << c.present.join(u',').toStdString();
    }
}

TEST_F(FontAttachmentPlan, FollowsTheLicence) {
    const QByteArray script = clip_script();
    // In the OS/2 table 0x0002 means restricted licence embedding, so the plan must carry a reason
    // and leave the run folder untouched.
    const QString restricted = font_with(0x0002);
    const AttachmentPlan refused = plan_font_attachment(restricted, script, run.path());
    EXPECT_FALSE(refused.attachment);
    EXPECT_EQ(refused.refusal, u"字体的授权不允许嵌入"_s);
    EXPECT_TRUE(QDir(run.path()).isEmpty());

    // 0x0100 allows embedding but forbids subsetting, so the plan points at the font's own file
    // instead of a reduced one.
    const QString whole_only = font_with(0x0100);
    const AttachmentPlan whole = plan_font_attachment(whole_only, script, run.path());
    ASSERT_TRUE(whole.attachment);
    EXPECT_EQ(whole.attachment->path, whole_only);
}

TEST_F(FontAttachmentPlan, NamesWhatItCannotAttach) {
    const QString garbage = fonts.filePath(u"broken.ttf"_s);
    test::write_file(garbage, QByteArray(2048, 'x'));
    const QString type1 = fonts.filePath(u"old.pfb"_s);
    test::write_file(type1, QByteArray(2048, 'x'));
    // Three different failures: bytes that are no font, an extension without a MIME type, and a
    // file that was never written. Each must end in a refusal text, not in an exception or a
    // silent empty plan.
    for (const QString& font : {garbage, type1, fonts.filePath(u"gone.ttf"_s)}) {
        SCOPED_TRACE(font.toStdString());
        const AttachmentPlan plan = plan_font_attachment(font, clip_script(), run.path());
        EXPECT_FALSE(plan.attachment);
        EXPECT_FALSE(plan.refusal.isEmpty());
    }
}

} // namespace
