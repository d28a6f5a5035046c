/*
 * Checks how presets are turned into JSON records and applied again. collect_param_config builds
 * the record from a Settings; apply_param_config converts and checks every value, and only then
 * writes the settings and runs the callback it was given. A value that does not fit makes it throw
 * a PresetFormatError, and nothing is written. The tests watch writes through WriteLog, and
 * failures through apply_failure. The tables cover the spacing rule, the conversions and the
 * messages.
 */
#include "presets/param_config.h"

#include "base/json_text.h"

#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <map>

using namespace Qt::StringLiterals;
using namespace korvel;
using json = nlohmann::ordered_json;

namespace {

// Counts the writes of every setting.
struct WriteLog {
    // Adds one listener per setting, each holding this and the setting, so the log must stay in
    // place as long as the settings are written. Writes made before its construction do not count,
    // hence the tests prepare their settings first. A write of the value a setting already has
    // counts like any other.
    explicit WriteLog(Settings& settings) {
        for (SettingVar* var : settings.all())
            var->add_listener([this, var] { ++writes[var->name()]; });
    }
    int total() const {
        int sum = 0;
        for (const auto& [name, count] : writes)
            sum += count;
        return sum;
    }
    // Reading a name that was never written adds it with 0, which is what the checks for no write
    // compare with.
    std::map<QString, int> writes;
};

json parse(const char* text) {
    return parse_json_file_text(QByteArray(text));
}

// The failure text of an application that must fail; on_applied must not run then.
QString apply_failure(const json& record, Settings& settings) {
    // Only a PresetFormatError is caught; another exception ends the test as a failure. The result
    // is empty when nothing was thrown.
    try {
        apply_param_config(record, settings, [] { ADD_FAILURE() << "applied in full"; });
    } catch (const PresetFormatError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

TEST(CollectParamConfig, DefaultSettingsGiveTheFullRecordInOrder) {
    Settings settings;
    // The start is fixed here and the saved time is passed in, so the whole text can be compared
    // byte for byte.
    settings.var_start.set(u"2024-05-13 08:09:10"_s);
    // The order of the members is part of the check, as ordered_json keeps them as they were
    // inserted. Whole reals keep their decimal, as in 1.0, while sizes and places are plain
    // integers. Settings of the session alone, such as the number of workers, do not appear.
    const QByteArray expected =
        R"({
  "version": 2,
  "saved_at": "2024-06-01 12:00:00",
  "mode": "链式顺延",
  "start": "2024-05-13 08:09:10",
  "gap": "00:05:00",
  "time": {
    "kind": "动态时间",
    "fmt": "%Y-%m-%d %H:%M:%S",
    "weekday": true,
    "weekday_pos": "右侧"
  },
  "time_style": {
    "pos_mode": "右下",
    "x": 50,
    "y": 50,
    "font": "系统默认",
    "size": 32,
    "color": "#FFFFFF",
    "outline": "#000000",
    "outline_w": 2,
    "opacity": 1.0,
    "scale": 1.0,
    "jagged": false,
    "jagged_strength": 2,
    "spacing_en": false,
    "spacing": 0,
    "ref_w": 0,
    "ref_h": 0
  },
  "custom": {
    "enable": false,
    "text": "",
    "sep": " ",
    "density": 0
  },
  "output_mode": "硬字幕（烧录）",
  "keep_ext": true,
  "keep_structure": true,
  "file_time": {
    "zone": "",
    "offset": "+00:00:00",
    "name_pattern": "",
    "creation_time_as": "UTC，录制开始",
    "clock_rate": "auto"
  },
  "embed_font": true
})";
    EXPECT_EQ(
        json_file_text(collect_param_config(settings, u"2024-06-01 12:00:00"_s), Platform::Other),
        expected);
}

TEST(CollectParamConfig, StampsTheLocalTimeAndReadsNumbersAsTheirKind) {
    Settings settings;
    // The setting takes the text as typed; collecting it ignores the spaces and drops the
    // fraction, so 12.7 becomes 12.
    settings.var_time_size.set(u" 12.7 "_s);
    // A whole number in a real setting must still leave as a float, or it would be written as 2
    // instead of 2.0.
    settings.var_time_scale.set(u"2"_s);
    const json record = collect_param_config(settings);
    EXPECT_EQ(record["time_style"]["size"], 12);
    EXPECT_TRUE(record["time_style"]["scale"].is_number_float());
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(QString::fromStdString(record["saved_at"].get<std::string>()))
                    .hasMatch());
}

TEST(ApplyParamConfig, ARecordReadBackGivesTheSameSettings) {
    Settings source;
    source.var_custom_text.set(u"第一行\n\"引号\" 与 \\反斜杠\\\t"_s);
    source.var_custom_sep.set(u" | "_s);
    source.var_fmt.set(u"%Y年%m月%d日 %H:%M:%S.%f"_s);
    source.var_time_font.set(u"微软雅黑 Bold"_s);
    source.var_time_opacity.set(u"0.35"_s);
    source.var_time_scale.set(u"0.1"_s);
    source.var_time_x.set(u"20"_s);
    source.var_weekday.set_bool(false);
    source.var_time_spacing.set(u"6"_s);
    // A spacing of 6 alone would switch the spacing on, so this shows that the record's own false
    // wins.
    source.var_time_spacing_en.set_bool(false);
    source.pos_time.set(u"自定义"_s);
    source.var_pos_ref_w.set(u"1280"_s);
    source.var_pos_ref_h.set(u"720"_s);
    const json record = collect_param_config(source, u"2024-06-01 12:00:00"_s);
    // The text is written for each platform in turn, and either one must read back into the same
    // record.
    for (Platform platform : {Platform::Other, Platform::Windows}) {
        Settings target;
        apply_param_config(parse_json_file_text(json_file_text(record, platform)), target);
        EXPECT_EQ(collect_param_config(target, u"2024-06-01 12:00:00"_s), record);
        EXPECT_EQ(target.var_custom_text.text(), source.var_custom_text.text());
        EXPECT_FALSE(target.var_time_spacing_en.get_bool());
    }
}

TEST(ApplyParamConfig, LeavesTheSettingsThatAreNoPartOfAPreset) {
    Settings settings;
    settings.var_parallel.set(u"7"_s);
    settings.var_outdir.set(u"/out"_s);
    settings.var_txt.set(u"/times.txt"_s);
    settings.var_font_cn_only.set_bool(false);
    settings.var_preset_sel.set(u"夏天"_s);
    WriteLog log(settings);
    apply_param_config(collect_param_config(Settings()), settings);
    // Asks for no write at all, which is stricter than an unchanged value: the listeners must stay
    // quiet as well.
    for (const char* name :
         {"var_parallel", "var_outdir", "var_txt", "var_font_cn_only", "var_preset_sel"})
        EXPECT_EQ(log.writes[QString::fromLatin1(name)], 0) << name;
    EXPECT_EQ(settings.var_parallel.text(), u"7"_s);
    EXPECT_EQ(settings.var_outdir.text(), u"/out"_s);
}

TEST(ApplyParamConfig, AnEmptyObjectWritesEverySettingBackAndRunsTheRefresh) {
    Settings settings;
    settings.var_time_size.set(u"12.7"_s);
    // With no section in the record the current spacing decides, and 4 is above 0, so the switch
    // ends up on.
    settings.var_time_spacing.set(u"4"_s);
    settings.var_custom_text.set(u" 留白 "_s);
    WriteLog log(settings);
    int applied = 0;
    apply_param_config(json::object(), settings, [&] { ++applied; });
    EXPECT_EQ(applied, 1);
    // The full record holds 36 settings: mode, start and gap, 4 in time, 16 in time_style, 4 in
    // custom, output_mode and the two keep members, 5 in file_time, and embed_font. Together with
    // the loop below this shows that each is written exactly once. A setting added to presets
    // changes this number.
    EXPECT_EQ(log.total(), 36);
    for (const auto& [name, count] : log.writes)
        EXPECT_EQ(count, 1) << name.toStdString();
    EXPECT_EQ(settings.var_time_size.text(), u"12"_s);
    EXPECT_EQ(settings.var_custom_text.text(), u" 留白 "_s);
    EXPECT_TRUE(settings.var_time_spacing_en.get_bool());
}

// A custom place is kept relative to the video it was set on, so a preset stores that video's size;
// an older record, without it, leaves the size unknown rather than taking the current one.
TEST(ApplyParamConfig, TheReferenceSizeOfTheCustomPlaceIsTakenOrLeftUnknown) {
    Settings settings;
    settings.var_pos_ref_w.set(u"640"_s);
    settings.var_pos_ref_h.set(u"480"_s);
    apply_param_config(
        parse(R"({"time_style": {"pos_mode": "自定义", "x": 1600, "y": 1000, "ref_w": 1920,
                 "ref_h": "1080"}})"),
        settings);
    EXPECT_EQ(settings.var_pos_ref_w.text(), u"1920"_s);
    EXPECT_EQ(settings.var_pos_ref_h.text(), u"1080"_s);
    // The size is 1920 by 1080 from the step before; without ref_w and ref_h both go to 0, which
    // stands for unknown, while x is still taken as given.
    apply_param_config(parse(R"({"time_style": {"pos_mode": "自定义", "x": 1600, "y": 1000}})"),
                       settings);
    EXPECT_EQ(settings.var_pos_ref_w.text(), u"0"_s);
    EXPECT_EQ(settings.var_pos_ref_h.text(), u"0"_s);
    EXPECT_EQ(settings.var_time_x.text(), u"1600"_s);
}

struct SpacingCase {
    // Serves as the test's name too, so it may hold only letters, digits and underscores and must
    // differ from the other labels of its table.
    const char* label;
    const char* record;
    int current_spacing;
    bool current_enabled;
    bool enabled;
    int spacing;
    friend void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.label; }
};

class SpacingRule : public testing::TestWithParam<SpacingCase> {};

TEST_P(SpacingRule, FollowsTheRecordOrTheSpacing) {
    const SpacingCase& c = GetParam();
    Settings settings;
    settings.var_time_spacing.set_int(c.current_spacing);
    settings.var_time_spacing_en.set_bool(c.current_enabled);
    apply_param_config(parse(c.record), settings);
    EXPECT_EQ(settings.var_time_spacing_en.get_bool(), c.enabled);
    EXPECT_EQ(settings.var_time_spacing.get_int(), c.spacing);
}

// If the record has spacing_en, its value decides by being empty or not: null is off, and the text
// "false" is on because it has characters. If it is missing, the spacing decides, on above 0: the
// record's own spacing if given, otherwise the current one. So a record without the section and a
// current spacing of 3 turn it on, and an empty section with a current 0 turns it off although it
// was on.
INSTANTIATE_TEST_SUITE_P(
    All, SpacingRule,
    testing::Values(
        SpacingCase{"spacing_8_turns_on", R"({"time_style": {"spacing": 8}})", 0, false, true, 8},
        SpacingCase{"spacing_0_turns_off", R"({"time_style": {"spacing": 0}})", 5, true, false, 0},
        SpacingCase{"null_turns_off", R"({"time_style": {"spacing_en": null, "spacing": 8}})", 0,
                    true, false, 8},
        SpacingCase{"text_false_turns_on", R"({"time_style": {"spacing_en": "false"}})", 0, false,
                    true, 0},
        SpacingCase{"no_section_uses_current", R"({"mode": "固定起点"})", 3, false, true, 3},
        SpacingCase{"empty_section_uses_current", R"({"time_style": {}})", 0, true, false, 0},
        SpacingCase{"given_false_with_spacing",
                    R"({"time_style": {"spacing_en": false, "spacing": 9}})", 0, true, false, 9}),
    [](const testing::TestParamInfo<SpacingCase>& info) { return std::string(info.param.label); });

struct ConversionCase {
    const char* label;
    const char* section;
    const char* key;
    SettingVar Settings::*member;
    const char* value; // JSON text
    QString expected;  // the setting's text afterwards; empty: the application fails
    friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.label; }
};

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, ConvertsOrFailsAtTheSetting) {
    const ConversionCase& c = GetParam();
    // Builds a record of one section with one value, such as {"time_style": {"x": 120.9}}. The
    // value goes in as it stands, so a text needs its own quotes in the row.
    const json record = parse(
        ("{\"" + std::string(c.section) + "\": {\"" + c.key + "\": " + c.value + "}}").c_str());
    Settings settings;
    const QString before = (settings.*c.member).text();
    // For a failing row the message must open with the path of the setting, as in custom.density,
    // and the setting must keep its text.
    if (c.expected.isEmpty()) {
        EXPECT_THAT(apply_failure(record, settings).toStdString(),
                    testing::StartsWith(std::string(c.section) + "." + c.key + " "));
        EXPECT_EQ((settings.*c.member).text(), before);
    } else {
        apply_param_config(record, settings);
        EXPECT_EQ((settings.*c.member).text(), c.expected);
    }
}

// For an integer, 120.9 is cut to 120 and true counts as 1, but the text "12.5" is refused, as are
// null, lists and objects. 18446744073709551615 is 2 to the power of 64 less 1, beyond a signed
// 64-bit integer. Switches go by emptiness: 0.0, [] and the empty text give 0, while [0] and the
// text "false" give 1. Texts keep their spaces; a number, null or an object becomes its compact
// JSON, so null turns into the word null.
INSTANTIATE_TEST_SUITE_P(
    All, Conversion,
    testing::Values(
        ConversionCase{"int_text", "time_style", "x", &Settings::var_time_x, "\" +120 \"",
                       u"120"_s},
        ConversionCase{"int_real", "time_style", "x", &Settings::var_time_x, "120.9", u"120"_s},
        ConversionCase{"int_negative_real", "time_style", "y", &Settings::var_time_y, "-3.9", {}},
        ConversionCase{"int_true", "custom", "density", &Settings::var_custom_density, "true",
                       u"1"_s},
        ConversionCase{
            "int_beyond_its_range", "time_style", "size", &Settings::var_time_size, "99999999", {}},
        ConversionCase{
            "int_below_its_range", "time_style", "size", &Settings::var_time_size, "-5", {}},
        ConversionCase{
            "real_beyond_its_range", "time_style", "scale", &Settings::var_time_scale, "1e308", {}},
        ConversionCase{"colour", "time_style", "color", &Settings::var_time_color, "\"#00ff7f\"",
                       u"#00ff7f"_s},
        ConversionCase{
            "colour_no_hex", "time_style", "color", &Settings::var_time_color, "\"#GGGGGG\"", {}},
        ConversionCase{
            "colour_name", "time_style", "outline", &Settings::var_time_outline, "\"red\"", {}},
        ConversionCase{"int_null", "time_style", "x", &Settings::var_time_x, "null", {}},
        ConversionCase{"int_real_text", "time_style", "x", &Settings::var_time_x, "\"12.5\"", {}},
        ConversionCase{"int_list", "custom", "density", &Settings::var_custom_density, "[1]", {}},
        ConversionCase{"int_object", "custom", "density", &Settings::var_custom_density, "{}", {}},
        ConversionCase{
            "int_too_big", "time_style", "x", &Settings::var_time_x, "18446744073709551615", {}},
        ConversionCase{"real_integer", "time_style", "opacity", &Settings::var_time_opacity, "1",
                       u"1.0"_s},
        ConversionCase{"real_text", "time_style", "scale", &Settings::var_time_scale, "\" 0.5\"",
                       u"0.5"_s},
        ConversionCase{"real_false", "time_style", "opacity", &Settings::var_time_opacity, "false",
                       u"0.0"_s},
        ConversionCase{
            "real_letters", "time_style", "scale", &Settings::var_time_scale, "\"abc\"", {}},
        ConversionCase{"real_infinite_text",
                       "time_style",
                       "opacity",
                       &Settings::var_time_opacity,
                       "\"inf\"",
                       {}},
        ConversionCase{"bool_text_false", "time", "weekday", &Settings::var_weekday, "\"false\"",
                       u"1"_s},
        ConversionCase{"bool_zero_real", "time", "weekday", &Settings::var_weekday, "0.0", u"0"_s},
        ConversionCase{"bool_empty_list", "custom", "enable", &Settings::var_custom_enable, "[]",
                       u"0"_s},
        ConversionCase{"bool_list_of_zero", "custom", "enable", &Settings::var_custom_enable, "[0]",
                       u"1"_s},
        ConversionCase{"bool_empty_text", "time_style", "jagged", &Settings::var_jagged, "\"\"",
                       u"0"_s},
        ConversionCase{"text_untrimmed", "custom", "sep", &Settings::var_custom_sep, "\"  \"",
                       u"  "_s},
        ConversionCase{"text_number", "time", "fmt", &Settings::var_fmt, "123", u"123"_s},
        ConversionCase{"text_null", "time_style", "font", &Settings::var_time_font, "null",
                       u"null"_s},
        ConversionCase{"text_object", "custom", "text", &Settings::var_custom_text,
                       "{\"a\": [1, \"中\"]}", u"{\"a\":[1,\"中\"]}"_s}),
    [](const testing::TestParamInfo<ConversionCase>& info) {
        return std::string(info.param.label);
    });

struct BadRecordCase {
    const char* label;
    const char* record;
    QString problem;
    friend void PrintTo(const BadRecordCase& c, std::ostream* os) { *os << c.label; }
};

class BadRecord : public testing::TestWithParam<BadRecordCase> {};

// Every value is read and checked before the first is written: a preset that cannot be applied
// in full leaves every setting as it was, its listeners unrun.
TEST_P(BadRecord, ChangesNothingAndNamesTheValue) {
    const BadRecordCase& c = GetParam();
    Settings settings;
    // Differs from the default, so a reset to the defaults would be noticed too.
    settings.var_fmt.set(u"%H"_s);
    const json before = collect_param_config(settings, u"x"_s, RecordScope::Session);
    WriteLog log(settings);
    EXPECT_EQ(apply_failure(parse(c.record), settings), c.problem);
    // A value written and then put back would pass the comparison below but not this count.
    EXPECT_EQ(log.total(), 0);
    EXPECT_EQ(collect_param_config(settings, u"x"_s, RecordScope::Session), before);
}

// Good values stand beside the bad one in each record, and the message names the bad one. In the
// first, mode and pos_mode would read, but x is null, so neither they nor the y of 7 are written;
// in the second a density of 11 misses the range of 0 to 10. A section that is a text fails under
// the section's own name.
INSTANTIATE_TEST_SUITE_P(
    All, BadRecord,
    testing::Values(
        BadRecordCase{
            "number_after_good_values",
            R"({"mode": "固定起点", "time_style": {"pos_mode": "左上", "x": null, "y": 7}})",
            u"time_style.x 需要整数，但得到 null"_s},
        BadRecordCase{"last_value_out_of_range",
                      R"({"mode": "固定起点", "time": {"fmt": "%M"}, "custom": {"density": 11}})",
                      u"custom.density 需要 0 到 10 之间的整数，但得到 \"11\""_s},
        BadRecordCase{"choice_of_no_label", R"({"gap": "00:00:01", "mode": "随便"})",
                      u"mode 无效的选项 \"随便\"，可选：链式顺延、固定起点、TXT 指定、文件时间"_s},
        BadRecordCase{
            "colour", R"({"time": {"fmt": "%M"}, "time_style": {"outline": "red"}})",
            u"time_style.outline 需要 #RRGGBB 形式的颜色（如 #FFFFFF），但得到 \"red\""_s},
        BadRecordCase{"font_name", R"({"mode": "固定起点", "time_style": {"font": "A,B"}})",
                      u"time_style.font 字体名称不能含有逗号或换行等控制字符（字幕样式的各项以逗号"
                      u"分隔），但得到 \"A,B\""_s},
        BadRecordCase{"section_no_object",
                      R"({"mode": "固定起点", "start": "2020-01-01 00:00:00", "gap": "00:00:01",
                          "time": "动态时间"})",
                      u"time 需要 JSON 对象，但得到 \"动态时间\""_s}),
    [](const testing::TestParamInfo<BadRecordCase>& info) {
        return std::string(info.param.label);
    });

TEST(ApplyParamConfig, AChoiceMayBeGivenByItsAlias) {
    Settings settings;
    apply_param_config(parse(R"({"mode": "fixed", "output_mode": "SOFT"})"), settings);
    EXPECT_EQ(settings.var_mode.text(), u"固定起点"_s);
    EXPECT_EQ(settings.var_output_mode.text(), u"内封 MKV（ASS）"_s);
}

TEST(ApplyParamConfig, EmptySectionsKeepTheirSettings) {
    // These values count as an empty section: null, false, zero or nothing inside. A non-empty
    // text in that place is refused, as the table above shows.
    for (const char* empty : {"null", "false", "0", "0.0", "\"\"", "[]", "{}"}) {
        Settings settings;
        settings.var_fmt.set(u"%H"_s);
        settings.var_custom_text.set(u"保留"_s);
        // output_mode follows the empty sections and does change, which shows that the record was
        // applied and not skipped.
        const std::string text = std::string(R"({"time": )") + empty + R"(, "custom": )" + empty +
                                 R"(, "output_mode": "内封 MKV（ASS）"})";
        apply_param_config(parse(text.c_str()), settings);
        EXPECT_EQ(settings.var_fmt.text(), u"%H"_s) << empty;
        EXPECT_EQ(settings.var_custom_text.text(), u"保留"_s) << empty;
        EXPECT_EQ(settings.var_output_mode.text(), u"内封 MKV（ASS）"_s) << empty;
    }
}

TEST(ApplyParamConfig, ARecordThatIsNoObjectChangesNothing) {
    // A list around a good record is not unwrapped, and null, which passes for an empty section,
    // is refused for the record itself.
    for (const char* text : {"[]", "[{\"mode\": \"固定起点\"}]", "\"x\"", "null", "3"}) {
        Settings settings;
        WriteLog log(settings);
        EXPECT_EQ(apply_failure(parse(text), settings), QString::fromUtf16(PRESET_NOT_AN_OBJECT))
            << text;
        EXPECT_EQ(log.total(), 0) << text;
    }
}

TEST(ApplyParamConfig, AnIntegerOpacityIsCollectedAsAReal) {
    Settings settings;
    apply_param_config(parse(R"({"time_style": {"opacity": 1}})"), settings);
    const QByteArray text = json_file_text(collect_param_config(settings, u"x"_s), Platform::Other);
    // The comma marks the end of the value, so a 1 written without its decimal does not match.
    EXPECT_TRUE(text.contains("\"opacity\": 1.0,"));
}

} // namespace
