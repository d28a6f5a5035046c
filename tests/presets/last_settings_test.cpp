/*
 * Checks that the settings of a session survive being written to JSON and read back, and that a
 * value that does not read costs only itself. collect_param_config with the session scope turns a
 * Settings into a record; apply_session_record writes such a record into another Settings and
 * returns the problems of the values it dropped. collect_last_settings and apply_last_settings
 * carry the settings together with the chosen output folder and the window's place, which are
 * returned apart from the settings.
 */
#include "presets/last_settings.h"

#include "base/json_text.h"
#include "presets/param_config.h"

#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace korvel;
using json = nlohmann::ordered_json;

namespace {

// A value for every setting that differs from its default and passes its checks.
void change_every_setting(Settings& s) {
    // The output folder and the preset selection are not set here; the session test sets them
    // itself. Any other setting added to Settings needs a line here, or that test reports it as
    // left at its default.
    s.var_txt.set(u"/videos/times.txt"_s);
    s.var_mode.set(u"固定起点"_s);
    s.var_start.set(u"2024-05-13 08:09:10"_s);
    s.var_gap.set(u"00:10:00"_s);
    s.var_time_zone.set(u"Asia/Shanghai"_s);
    s.var_clock_offset.set(u"-00:01:30"_s);
    s.var_clock_rate.set(u"1/4"_s);
    s.var_name_pattern.set(u"VID_%Y%m%d_%H%M%S"_s);
    s.var_creation_time_as.set(choice_label(CreationTimeAs::LocalEnd));
    s.var_time_kind.set(choice_label(TimeKind::Static));
    s.var_fmt.set(u"%Y/%m/%d"_s);
    s.var_weekday.set_bool(false);
    s.var_weekday_pos.set(choice_label(WeekdayPos::Left));
    s.var_output_mode.set(choice_label(OutputMode::SoftSubtitle));
    s.var_keep_ext.set_bool(false);
    s.var_keep_structure.set_bool(false);
    s.var_embed_font.set_bool(false);
    s.var_parallel.set_int(2);
    s.var_overwrite.set_bool(true);
    s.var_output_folder_shared.set_bool(true);
    s.var_continue_on_error.set_bool(true);
    s.var_memory_share_percent.set_int(50);
    s.var_time_font.set(u"方正兰亭黑"_s);
    s.var_font_cn_only.set_bool(false);
    s.var_time_size.set_int(48);
    s.var_time_color.set(u"#FFCC00"_s);
    s.var_time_outline.set(u"#102030"_s);
    s.var_time_outline_w.set_int(4);
    s.var_time_scale.set_real(1.5);
    s.var_time_opacity.set_real(0.75);
    s.var_jagged.set_bool(true);
    s.var_jagged_strength.set_int(5);
    s.var_time_spacing_en.set_bool(true);
    s.var_time_spacing.set_int(6);
    s.var_time_x.set_int(120);
    s.var_time_y.set_int(80);
    s.pos_time.set(choice_label(PositionPreset::Custom));
    s.var_pos_ref_w.set_int(1920);
    s.var_pos_ref_h.set_int(1080);
    s.var_custom_enable.set_bool(true);
    s.var_custom_text.set(u"车间 3"_s);
    s.var_custom_sep.set(u" | "_s);
    s.var_custom_density.set_int(3);
}

TEST(SessionRecord, EverySettingButTheOutputFolderAndTheSelectionComesBack) {
    Settings before;
    change_every_setting(before);
    // These two hold values as well, so that finding them at their defaults afterwards shows that
    // the record did not carry them over.
    before.var_outdir.set(u"/out"_s);
    before.var_preset_sel.set(u"夏天"_s);
    // Guards the comparison below: a setting still at its default would seem to come back even if
    // the record left it out.
    for (const SettingVar* var : before.all()) {
        if (var != &before.var_outdir && var != &before.var_preset_sel) {
            EXPECT_NE(var->text(), setting_row(*var)->default_text())
                << var->name().toStdString() << " is left at its default";
        }
    }

    // Goes through the file text and its parser, so what JSON text does to a value is covered too.
    const json record = parse_json_file_text(json_file_text(
        collect_param_config(before, u"x"_s, RecordScope::Session), Platform::Other));
    Settings after;
    EXPECT_EQ(apply_session_record(record, after), QStringList());
    // Pairs the settings by index, which relies on all() giving the same order for both objects.
    for (std::size_t i = 0; i < before.all().size(); ++i) {
        const SettingVar& was = *before.all()[i];
        const SettingVar& now = *after.all()[i];
        const bool own_rule = &was == &before.var_outdir || &was == &before.var_preset_sel;
        EXPECT_EQ(now.text(), own_rule ? setting_row(now)->default_text() : was.text())
            << now.name().toStdString();
    }
    // A preset still holds only its own settings.
    EXPECT_FALSE(collect_param_config(before, u"x"_s).contains(SESSION_SECTION));
}

// One bad value in a record that also changes the text size, the colour and the run's workers.
struct BadValue {
    const char* what;
    const char* section; // "" for a member of the record itself
    const char* key;
    json value;
    SettingVar Settings::*kept; // keeps its default
    const char16_t* problem;    // the start of the problem's text
};

class SessionRecordBadValue : public testing::TestWithParam<BadValue> {};

TEST_P(SessionRecordBadValue, IsDroppedAndNamedTheOthersAreWritten) {
    const BadValue& c = GetParam();
    json record = {{"mode", "固定起点"},
                   {"time_style", {{"size", 40}, {"color", "#00FF00"}}},
                   {"session", {{"parallel", 3}}}};
    // Indexing with a key the record lacks creates the member as null, and the assignment below
    // turns that null into an object: this is how the row for time gets its section. The reference
    // is needed so that the value lands in the record and not in a copy.
    json& holder = std::string(c.section).empty() ? record : record[c.section];
    holder[c.key] = c.value;
    Settings settings;
    const QStringList dropped = apply_session_record(record, settings);
    ASSERT_EQ(dropped.size(), 1) << c.what << ": " << dropped.join(u'\n').toStdString();
    EXPECT_TRUE(dropped.first().startsWith(QString::fromUtf16(c.problem)))
        << c.what << ": " << dropped.first().toStdString();
    const SettingVar& kept = settings.*c.kept;
    EXPECT_EQ(kept.text(), setting_row(kept)->default_text()) << c.what;
    // Skips the setting the row has spoiled: with size 9999 the mode, the colour and the 3 workers
    // are checked, and size 40 is not. The first pair spells out its type so that the braced ones
    // can take it over.
    for (const auto& [var, text] : {std::pair{&Settings::var_mode, u"固定起点"_s},
                                    {&Settings::var_time_size, u"40"_s},
                                    {&Settings::var_time_color, u"#00FF00"_s},
                                    {&Settings::var_parallel, u"3"_s}})
        if (var != c.kept) {
            EXPECT_EQ((settings.*var).text(), text) << c.what;
        }
}

// Each problem starts with the path of the value, as in time_style.size, or with the bare key for
// a member of the record itself. 9999 lies beyond 8 to 512, and 0 workers below 1 to 8. In the
// last row the whole section is a text, which is reported once under the section's name and not
// once for each setting in it.
INSTANTIATE_TEST_SUITE_P(
    Values, SessionRecordBadValue,
    testing::Values(BadValue{"a size above the range", "time_style", "size", 9999,
                             &Settings::var_time_size, u"time_style.size 需要 8 到 512 之间的整数"},
                    BadValue{"a size that is no number", "time_style", "size", "big",
                             &Settings::var_time_size, u"time_style.size 需要整数"},
                    BadValue{"a colour by name", "time_style", "color", "red",
                             &Settings::var_time_color, u"time_style.color 需要 #RRGGBB"},
                    BadValue{"an unknown mode", "", "mode", "随便", &Settings::var_mode,
                             u"mode 无效的选项 \"随便\""},
                    BadValue{"an unknown weekday place", "time", "weekday_pos", "中间",
                             &Settings::var_weekday_pos, u"time.weekday_pos 无效的选项"},
                    BadValue{"no workers", "session", "parallel", 0, &Settings::var_parallel,
                             u"session.parallel 需要 1 到 8 之间的整数"},
                    BadValue{"a section that is no object", "", "custom", "on",
                             &Settings::var_custom_enable, u"custom 需要 JSON 对象"}));

// Since the label is stored, code that compares the setting with choice_label also works for a
// record that names the choice by its alias.
TEST(SessionRecord, AChoiceGivenByItsAliasIsStoredAsItsLabel) {
    Settings settings;
    EXPECT_EQ(apply_session_record(json{{"mode", "fixed"}}, settings), QStringList());
    EXPECT_EQ(settings.var_mode.text(), choice_label(ChainMode::FixedStart));
}

// Earlier versions kept a text typed into a number as it was.
TEST(SessionRecord, ANumberStoredAsATextThatDoesNotReadIsNamedAndLeftOut) {
    Settings typed;
    // The setting refuses such a text, so the record is collected first and the text is put into
    // it by hand.
    EXPECT_THROW(typed.var_time_size.set(u"4o"_s), SettingReadError);
    json record = collect_param_config(typed, u"x"_s, RecordScope::Session);
    record["time_style"]["size"] = "4o";
    Settings settings;
    EXPECT_EQ(apply_session_record(record, settings),
              QStringList({u"time_style.size 需要整数，但得到 \"4o\""_s}));
    EXPECT_EQ(settings.var_time_size.text(), u"32"_s);
}

TEST(LastSettings, TheRecordCarriesTheChosenFolderAndTheWindowsPlace) {
    Settings settings;
    settings.var_time_size.set_int(60);
    const json record =
        collect_last_settings(settings, {u"/out/东"_s, WindowPlace{QRect(10, 20, 900, 600), true}});
    Settings after;
    const LastSettingsRead read = apply_last_settings(record, after);
    EXPECT_EQ(after.var_time_size.text(), u"60"_s);
    EXPECT_EQ(read.extras.outdir, u"/out/东"_s);
    // Asserted, because the lines below reach into the optional value.
    ASSERT_TRUE(read.extras.window);
    EXPECT_EQ(read.extras.window->place, QRect(10, 20, 900, 600));
    EXPECT_TRUE(read.extras.window->maximized);
    EXPECT_TRUE(read.unreadable.isEmpty());
    EXPECT_TRUE(read.dropped.isEmpty());

    // Empty extras come back as absent, not as an empty folder or a null rectangle.
    const LastSettingsRead without =
        apply_last_settings(collect_last_settings(settings, {}), after);
    EXPECT_FALSE(without.extras.outdir);
    EXPECT_FALSE(without.extras.window);
}

// The folder is a number and the width is negative. Each is dropped with its own problem, folder
// first, while the size of 50 is still applied.
TEST(LastSettings, AFolderOrAPlaceThatDoesNotReadIsDroppedTheSettingsStay) {
    const json record = {{"settings", {{"time_style", {{"size", 50}}}}},
                         {"outdir", 5},
                         {"window", {{"x", 1}, {"y", 2}, {"width", -3}, {"height", 4}}}};
    Settings settings;
    const LastSettingsRead read = apply_last_settings(record, settings);
    EXPECT_EQ(settings.var_time_size.text(), u"50"_s);
    EXPECT_FALSE(read.extras.outdir);
    EXPECT_FALSE(read.extras.window);
    ASSERT_EQ(read.dropped.size(), 2);
    EXPECT_TRUE(read.dropped[0].startsWith(u"outdir "_s));
    EXPECT_TRUE(read.dropped[1].startsWith(u"window "_s));

    // A record that is no object cannot be read at all and is reported in unreadable; dropped is
    // for single values.
    EXPECT_FALSE(apply_last_settings(json::array(), settings).unreadable.isEmpty());
}

} // namespace
