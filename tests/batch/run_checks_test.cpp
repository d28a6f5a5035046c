#include "batch/output_plan.h"
#include "batch/run_checks.h"
#include "timetext/dtparse.h"
#include "timetext/start_times.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// GoogleTest builds a new fixture object for each test, so a test may change settings and files
// freely without affecting the next one. Within one test the changes add up.
class RunChecks : public testing::Test {
protected:
    QTemporaryDir root;
    JobSettings settings;
    QStringList videos;

    // The output folder is only named here, not created, which lets tests observe whether a check
    // creates it. The sources hold a single byte, so these checks must pass without decodable
    // video.
    void SetUp() override {
        settings.var_start = u"2024-05-13 08:00:00"_s;
        settings.var_outdir = at(u"out"_s);
        videos = {at(u"a/1.mp4"_s), at(u"a/2.mkv"_s)};
        for (const QString& v : videos)
            test::write_file(v, "x");
    }
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    // Gives the message of the first check that refuses, or a null string when both accept, so
    // comparing with QString() asserts acceptance. A refusal in check_run_inputs means the output
    // paths are never looked at. Exceptions other than RunRefused escape and fail the test.
    // check_txt_count is not part of this sequence.
    QString refusal(const QStringList& files) {
        try {
            const RunInputs inputs = check_run_inputs(files, settings);
            check_output_paths(inputs, settings);
        } catch (const RunRefused& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
};

TEST_F(RunChecks, ReadsTheInputs) {
    // Outer spaces and single-digit fields are accepted: 1*3600 + 2*60 + 3 = 3723 seconds.
    settings.var_gap = u" 1:2:3 "_s;
    const RunInputs inputs = check_run_inputs(videos, settings);
    EXPECT_EQ(inputs.files, videos);
    EXPECT_EQ(inputs.outdir, at(u"out"_s));
    EXPECT_TRUE(QFileInfo(at(u"out"_s)).isDir());
    EXPECT_EQ(inputs.base.hour, 8);
    EXPECT_EQ(inputs.gap_seconds, 3723);
    EXPECT_TRUE(inputs.txt_instants.empty());
}

TEST_F(RunChecks, RefusesInOrder) {
    EXPECT_EQ(refusal({}), u"请先添加要处理的视频文件。"_s);
    EXPECT_FALSE(QFileInfo::exists(at(u"out"_s))); // nothing was created

    // Settings carry over between these steps, so each one repairs what the previous step broke;
    // otherwise the earlier refusal would hide the next.
    settings.var_outdir = u"   "_s;
    EXPECT_EQ(refusal(videos), u"请先指定输出文件夹。"_s);

    settings.var_outdir = at(u"out"_s);
    settings.var_start = u"2024.05.13 08:30"_s;
    EXPECT_EQ(refusal(videos), u"起始时间格式不正确。"_s);
    EXPECT_TRUE(QFileInfo(at(u"out"_s)).isDir()); // created before the start time was read

    settings.var_start = u"2024-05-13 08:00"_s;
    // Too few fields, too many fields, letters and a null string: the gap needs three numeric
    // fields.
    for (const QString& gap : {u"00:05"_s, u"00:05:00:00"_s, u"a:b:c"_s, QString()}) {
        settings.var_gap = gap;
        EXPECT_EQ(refusal(videos), u"间隔格式应为 HH:MM:SS"_s) << gap.toStdString();
    }
}

// The window stores any typed font name; a stamp that no subtitle file can hold stops the run
// before its first file, with the value named.
TEST_F(RunChecks, RefusesAStampStyleTheSubtitleFileCannotHold) {
    const std::pair<void (*)(JobSettings&), QString> cases[] = {
        {[](JobSettings& s) { s.var_time_font = u"Evil,300,&H0000FF&"_s; },
         u"Evil,300,&H0000FF&"_s},
        {[](JobSettings& s) { s.var_time_size = 9000; }, u"9000"_s},
    };
    for (const auto& [spoil, text] : cases) {
        JobSettings wrong = settings;
        spoil(wrong);
        std::swap(settings, wrong);
        EXPECT_THAT(refusal(videos).toStdString(),
                    testing::HasSubstr(u"\""_s.append(text).append(u'"').toStdString()));
        std::swap(settings, wrong);
    }
    EXPECT_EQ(refusal(videos), QString());
}

// The start is read where it sets the clocks, the gap only in the chain; elsewhere the window
// leaves them unchangeable, so whatever they hold stops no run.
TEST_F(RunChecks, ReadsTheStartAndTheGapOnlyInTheModesThatUseThem) {
    test::write_file(at(u"times.txt"_s), "2024-05-13 08:00:00\n2024-05-13 09:00:00\n");
    settings.var_txt = at(u"times.txt"_s);
    struct Case {
        ChainMode mode;
        QString start_refusal;
        QString gap_refusal;
    };
    for (const Case& c :
         {Case{ChainMode::Chain, u"起始时间格式不正确。"_s, u"间隔格式应为 HH:MM:SS"_s},
          Case{ChainMode::FixedStart, u"起始时间格式不正确。"_s, QString()},
          Case{ChainMode::TxtList, QString(), QString()},
          Case{ChainMode::FileTime, QString(), QString()}}) {
        SCOPED_TRACE(choice_label(c.mode).toStdString());
        settings.var_mode = c.mode;
        settings.var_start = u"tomorrow"_s;
        settings.var_gap = u"00:05:00"_s;
        EXPECT_EQ(refusal(videos), c.start_refusal);
        settings.var_start = u"2024-05-13 08:00"_s;
        settings.var_gap = u"5 min"_s;
        EXPECT_EQ(refusal(videos), c.gap_refusal);
    }
}

TEST_F(RunChecks, TxtModeNeedsAReadableFile) {
    settings.var_mode = ChainMode::TxtList;
    for (const QString& txt : {QString(), u"  "_s, at(u"a"_s), at(u"missing.txt"_s)}) {
        settings.var_txt = txt;
        EXPECT_EQ(refusal(videos), u"已选择 TXT 模式，但未提供有效 TXT 文件。"_s);
    }
    test::write_file(at(u"bad.txt"_s), "2024-05-13 08:00:00\nnot a time\n");
    settings.var_txt = at(u"bad.txt"_s);
    EXPECT_EQ(refusal(videos), u"读取 TXT 失败：无法解析时间：'not a time'"_s);

    test::write_file(at(u"one.txt"_s), "2024-05-13 08:00:00\n");
    settings.var_txt = u" "_s + at(u"one.txt"_s) + u" "_s;
    const RunInputs inputs = check_run_inputs(videos, settings);
    ASSERT_EQ(inputs.txt_instants.size(), 1u);
    EXPECT_EQ(inputs.txt_instants[0].year, 2024);
}

TEST_F(RunChecks, OutputFolderThatCannotBeCreatedRefusesTheRun) {
    // A regular file sits where a parent folder is needed, so creating blocked/out must fail.
    test::write_file(at(u"blocked"_s), "a file where the folder should go");
    settings.var_outdir = at(u"blocked/out"_s);
    EXPECT_THAT(refusal(videos).toStdString(), testing::StartsWith("无法创建输出文件夹："));
}

TEST_F(RunChecks, RefusesToOverwriteASource) {
    settings.var_outdir = at(u"a"_s); // the sources' own folder
    settings.var_output_mode = OutputMode::BurnIn;
    EXPECT_THAT(refusal(videos).toStdString(), testing::HasSubstr("1.mp4"));
    settings.var_keep_ext = false; // 2.mkv -> 2.mp4, 1.mp4 -> 1.mp4: still the source
    EXPECT_THAT(refusal(videos).toStdString(), testing::HasSubstr("覆盖源文件"));
    // Soft subtitles: 2.mkv would mux into itself; 1.mkv beside 1.mp4 overwrites nothing.
    settings.var_output_mode = OutputMode::SoftSubtitle;
    EXPECT_THAT(refusal({at(u"a/2.mkv"_s)}).toStdString(), testing::HasSubstr("2.mkv"));
    settings.var_keep_ext = true;
    EXPECT_EQ(refusal({at(u"a/1.mp4"_s)}), QString());
}

TEST_F(RunChecks, OutputFolderThatCannotBeWrittenRefusesTheRun) {
    const QString folder = test::unwritable_folder(root);
    // GTEST_SKIP returns from the test body, so nothing below runs with an empty folder path.
    if (folder.isEmpty())
        GTEST_SKIP() << "no folder here refuses writing";
    settings.var_outdir = folder;
    EXPECT_THAT(refusal(videos).toStdString(), testing::StartsWith("输出文件夹无法写入："));
}

TEST_F(RunChecks, RefusesTwoFilesWritingOneOutput) {
    test::write_file(at(u"b/1.mp4"_s), "x");
    settings.var_keep_structure = false;
    const QString text = refusal({at(u"a/1.mp4"_s), at(u"b/1.mp4"_s)});
    EXPECT_THAT(text.toStdString(), testing::HasSubstr("a/1.mp4"));
    EXPECT_THAT(text.toStdString(), testing::HasSubstr("b/1.mp4"));
    EXPECT_THAT(refusal({at(u"a/1.mp4"_s), at(u"a/1.mp4"_s)}).toStdString(),
                testing::HasSubstr("出现了两次"));
    settings.var_keep_structure = true; // mirrored folders keep them apart
    EXPECT_EQ(refusal({at(u"a/1.mp4"_s), at(u"b/1.mp4"_s)}), QString());
}

TEST_F(RunChecks, TxtModeChecksOnlyTheFilesThatGetATime) {
    test::write_file(at(u"one.txt"_s), "08:00\n");
    settings.var_mode = ChainMode::TxtList;
    settings.var_txt = at(u"one.txt"_s);
    settings.var_keep_structure = false;
    test::write_file(at(u"b/1.mp4"_s), "x");
    EXPECT_EQ(refusal({at(u"a/1.mp4"_s), at(u"b/1.mp4"_s)}), QString());
}

// The clock settings are read in every mode (an output's creation_time is read in the footage
// zone): a wrong one refuses the run with the reader's own text, and good ones reach the run.
TEST_F(RunChecks, ClockSettingsAreCheckedInEveryMode) {
    const struct {
        QString JobSettings::*var;
        QString value;
    } bad[] = {
        {&JobSettings::var_time_zone, u"Mars/Olympus_Mons"_s},
        {&JobSettings::var_clock_offset, u"90 seconds"_s},
        {&JobSettings::var_name_pattern, u"{H}{M}{S}"_s},
    };
    for (const ChainMode mode : {ChainMode::Chain, ChainMode::FixedStart, ChainMode::FileTime}) {
        settings.var_mode = mode;
        for (const auto& c : bad) {
            JobSettings wrong = settings;
            wrong.*c.var = c.value;
            QString expected;
            try {
                read_clock_rules(wrong);
            } catch (const SettingReadError& e) {
                expected = QString::fromUtf8(e.what());
            }
            ASSERT_FALSE(expected.isEmpty()) << c.value.toStdString();
            std::swap(settings, wrong);
            EXPECT_EQ(refusal(videos), expected) << c.value.toStdString();
            std::swap(settings, wrong);
        }
    }
    settings.var_time_zone = u"Europe/Berlin"_s;
    settings.var_clock_offset = u"-00:01:30"_s;
    const RunInputs inputs = check_run_inputs(videos, settings);
    EXPECT_EQ(inputs.clock.zone.id(), QByteArray("Europe/Berlin"));
    EXPECT_EQ(inputs.clock.offset_us, -90'000'000);
}

// A file with a typed start needs no time in the TXT list, for the count and for the paths.
TEST_F(RunChecks, TypedStartsNeedNoTxtTime) {
    test::write_file(at(u"one.txt"_s), "08:00\n");
    test::write_file(at(u"b/1.mp4"_s), "x");
    settings.var_mode = ChainMode::TxtList;
    settings.var_txt = at(u"one.txt"_s);
    settings.var_keep_structure = false;
    RunInputs inputs = check_run_inputs({at(u"a/1.mp4"_s), at(u"b/1.mp4"_s)}, settings);
    EXPECT_THROW(check_txt_count(inputs, settings), TxtListShort);
    EXPECT_NO_THROW(check_output_paths(inputs, settings)); // the second gets no time: no output

    inputs.manual_starts = {std::nullopt, dtparse(u"2024-05-13 09:00"_s)};
    EXPECT_NO_THROW(check_txt_count(inputs, settings));
    // Now the second one runs, and writes where the first does.
    EXPECT_THROW(check_output_paths(inputs, settings), RunRefused);
}

} // namespace
