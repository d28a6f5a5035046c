/*
 * Checks how a JobSettings is turned into checked options. Choices convert to their labels and
 * back, and text that is no label raises SettingReadError. The reading functions take the whole
 * settings object and give the values for one area, so a test sets a few members, reads, and
 * compares. Numbers out of range raise the same error, except where the switch they belong to is
 * off.
 */
#include "base/job_options.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The list is compared whole, so an added, missing or moved label fails here. Each label then goes
// to its choice and back; if two labels led to the same choice, one of them would come back as the
// other. Choice appears in no parameter, so callers have to name it.
template <typename Choice> void expect_round_trip(const QStringList& labels) {
    EXPECT_EQ(choice_label_list<Choice>(), labels);
    for (const QString& label : labels)
        EXPECT_EQ(choice_label(parse_choice<Choice>(label)), label) << label.toStdString();
}

TEST(Choices, EveryLabelReadsBackAsItsChoice) {
    expect_round_trip<ChainMode>({u"链式顺延"_s, u"固定起点"_s, u"TXT 指定"_s, u"文件时间"_s});
    expect_round_trip<CreationTimeAs>(
        {u"UTC，录制开始"_s, u"UTC，录制结束"_s, u"本地时间，录制开始"_s, u"本地时间，录制结束"_s});
    expect_round_trip<OutputMode>({u"内封 MKV（ASS）"_s, u"硬字幕（烧录）"_s});
    expect_round_trip<TimeKind>({u"动态时间"_s, u"静态时间"_s});
    expect_round_trip<WeekdayPos>({u"左侧"_s, u"右侧"_s});
    expect_round_trip<PositionPreset>(
        {u"左上"_s, u"右上"_s, u"左下"_s, u"右下"_s, u"居中"_s, u"自定义"_s});
}

TEST(Choices, AnUnknownLabelNamesTheAllowedOnes) {
    // None of these is a label of OutputMode: "MKV" is only part of one, and two resemble labels
    // of other choices. The message must quote the text unchanged, even a trailing blank or
    // nothing at all.
    for (const QString& text : {u"动态时间 "_s, u"MKV"_s, QString(), u"txt 指定"_s}) {
        try {
            parse_choice<OutputMode>(text);
            FAIL() << text.toStdString();
        } catch (const SettingReadError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      u"无效的选项 \"%1\"，可选：内封 MKV（ASS）、硬字幕（烧录）"_s.arg(text));
        }
    }
}

TEST(Choices, TheDefaultSettingsRead) {
    // Untouched settings must be readable as they are. A changed default shows up here and has to
    // be changed here as well.
    const JobSettings defaults;
    EXPECT_EQ(read_chain_mode(defaults), ChainMode::Chain);
    EXPECT_EQ(read_time_kind(defaults), TimeKind::Running);
    EXPECT_EQ(read_text_options(defaults).weekday_pos, WeekdayPos::Right);
    EXPECT_EQ(read_output_options(defaults).mode, OutputMode::BurnIn);
    EXPECT_EQ(read_stamp_place(defaults).preset, PositionPreset::BottomRight);
}

TEST(TextOptions, TakeTheTypedValues) {
    JobSettings settings;
    settings.var_fmt = u" %H "_s;
    settings.var_weekday = false;
    // Left is not the default, so the test would notice if the member were never read.
    settings.var_weekday_pos = WeekdayPos::Left;
    settings.var_custom_text = u"CAM"_s;
    settings.var_custom_sep = u"|"_s;
    settings.var_custom_density = 3;
    settings.var_custom_enable = true;
    const TextOptions text = read_text_options(settings);
    EXPECT_EQ(text.format, u" %H "_s); // the composer trims it
    EXPECT_FALSE(text.show_weekday);
    EXPECT_EQ(text.weekday_pos, WeekdayPos::Left);
    EXPECT_EQ(text.custom_text, u"CAM"_s);
    EXPECT_EQ(text.custom_separator, u"|"_s);
    EXPECT_EQ(text.custom_density, 3);
    EXPECT_TRUE(text.custom_after);
}

TEST(StampStyle, SwitchedOffNumbersAreNotChecked) {
    JobSettings settings;
    // Both numbers are out of range, but their switches are off: the result holds 0 and 2 instead
    // of the stored 500 and 0, and nothing is thrown.
    settings.var_time_spacing = 500;
    settings.var_jagged_strength = 0;
    StampStyle style = read_stamp_style(settings);
    EXPECT_EQ(style.spacing_px, 0);
    EXPECT_FALSE(style.jagged);
    EXPECT_EQ(style.jagged_strength, 2);

    settings.var_time_spacing_en = true;
    EXPECT_THROW(read_stamp_style(settings), SettingReadError);
    // Spacing is made valid before the jagged switch goes on, so the next error can only come from
    // the strength of 0.
    settings.var_time_spacing = 7;
    settings.var_jagged = true;
    EXPECT_THROW(read_stamp_style(settings), SettingReadError);
    settings.var_jagged_strength = 4;
    style = read_stamp_style(settings);
    EXPECT_EQ(style.spacing_px, 7);
    EXPECT_EQ(style.jagged_strength, 4);
}

// A file's settings may come from anywhere a JobSettings is filled in: what reaches a subtitle
// file is checked against the table's ranges once more.
TEST(StampStyle, EveryOtherNumberMustBeWithinItsRange) {
    for (auto member : {&JobSettings::var_time_size, &JobSettings::var_time_outline_w,
                        &JobSettings::var_time_x, &JobSettings::var_time_y}) {
        // Fresh settings for each member, so that just one value is wrong and the error can only
        // come from that one.
        JobSettings settings;
        settings.*member = -1;
        EXPECT_THROW(read_stamp_style(settings), SettingReadError);
    }
    for (auto member : {&JobSettings::var_time_scale, &JobSettings::var_time_opacity}) {
        JobSettings settings;
        settings.*member = 99.0;
        EXPECT_THROW(read_stamp_style(settings), SettingReadError);
    }
}

TEST(OutputOptions, ReadTheModeAndTheFlags) {
    JobSettings settings;
    settings.var_output_mode = OutputMode::SoftSubtitle;
    settings.var_keep_ext = false;
    const OutputOptions output = read_output_options(settings);
    EXPECT_EQ(output.mode, OutputMode::SoftSubtitle);
    EXPECT_FALSE(output.keep_ext);
    // This flag and the next were not set above: they come from the defaults, and changing other
    // members must not disturb them.
    EXPECT_TRUE(output.keep_structure);
    EXPECT_TRUE(output.embed_font);
    settings.var_embed_font = false;
    EXPECT_FALSE(read_output_options(settings).embed_font);
}

} // namespace
