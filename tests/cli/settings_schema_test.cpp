// The settings table checked row by row: every setting keeps its default and its public name, and
// round-trips through a preset record and the command line's --set.
#include "base/choice_var.h"
#include "base/job_options.h"
#include "base/setting_values.h"
#include "cli/cli.h"
#include "cli/settings_options.h"
#include "presets/param_config.h"

#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;
using namespace korvel;
using json = nlohmann::ordered_json;

namespace korvel {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// SettingRow and not in the unnamed one below. A failing row is then shown by its member name.
void PrintTo(const SettingRow& row, std::ostream* os) {
    *os << row.member;
}
} // namespace korvel

namespace {

QString member_of(const SettingRow& row) {
    return QString::fromLatin1(row.member);
}

// A value other than the default, as the setting's text and as --set takes it.
struct Sample {
    // What the setting holds afterwards; a boolean is held as 0 or 1.
    QString text;
    // What is typed after the '='. It differs from `text` only for booleans, where "false" is
    // stored as "0".
    QString given;
};

// A value equal to the default would let a round trip pass even if the value got lost on the way.
// Choice and Boolean therefore derive theirs from the row's default. The other kinds use fixed
// values, which serve this purpose only for rows whose default is something else.
Sample sample_of(const SettingRow& row) {
    switch (row.type.kind) {
    case SettingKind::Choice: {
        const QStringList labels = row.type.choice->labels();
        // The second label if the first is the default, otherwise the first. A choice whose first
        // label is its default thus needs at least two labels.
        const QString label = labels[labels.first() == row.default_text() ? 1 : 0];
        return {label, label};
    }
    case SettingKind::Colour:
        return {u"#12AB34"_s, u"#12AB34"_s};
    case SettingKind::Boolean:
        return read_bool(row.default_text()) ? Sample{u"0"_s, u"false"_s}
                                             : Sample{u"1"_s, u"true"_s};
    case SettingKind::Integer: {
        // 7 where the range holds it, else its nearest end.
        const QString seven = QString::number(
            std::clamp(7.0, number_range(row)->minimum, number_range(row)->maximum));
        // time_size, from 8 to 512, gets 8, while parallel, from 1 to 8, keeps 7. The range is
        // dereferenced without a check, so an Integer row must have one.
        return {seven, seven};
    }
    case SettingKind::Real:
        // Lies within both 0.1 to 5 (time_scale) and 0 to 1 (time_opacity). Nothing is clamped
        // here, so a Real row whose range leaves out 0.25 needs another sample.
        return {u"0.25"_s, u"0.25"_s};
    case SettingKind::Text:
        break;
    }
    // Spaces, colons and Chinese characters in one value, to show that no step splits it or
    // damages its encoding.
    return {u"2024-05-13 08:09:10 样例"_s, u"2024-05-13 08:09:10 样例"_s};
}

// The value at a preset path ("section.key" or "key"), or nullptr.
const json* at_path(const json& record, const QString& path) {
    // Goes down one object for each part: "time_style.pos_mode" finds time_style first and then
    // pos_mode inside it. The result points into `record`, so it holds only as long as the record
    // lives and is not changed.
    const json* at = &record;
    for (const QString& part : path.split(u'.')) {
        const auto it = at->find(part.toStdString());
        // find also gives end() on a value that is no object, so a path that runs on past a plain
        // value ends here as well.
        if (it == at->end())
            return nullptr;
        at = &*it;
    }
    return at;
}

// Holds no state: a test gets its row from GetParam() and builds its own Settings. The plain TESTs
// below with the same suite name stay separate, because GoogleTest calls the instantiated suite
// Rows/SettingsTable.
class SettingsTable : public testing::TestWithParam<SettingRow> {};

TEST_P(SettingsTable, DefaultKindAndNamesMatchTheSettings) {
    const SettingRow& row = GetParam();
    const Settings settings;
    // row.var is a pointer to member, so the same row picks its variable out of whichever Settings
    // object stands on the left.
    const SettingVar& var = settings.*row.var;
    EXPECT_EQ(var.name(), member_of(row));
    // The lookups by variable and by public key must both lead back to this row. Each is asserted
    // non-null first, since the next line dereferences it.
    ASSERT_NE(setting_row(var), nullptr);
    EXPECT_STREQ(setting_row(var)->member, row.member);
    EXPECT_EQ(var.kind(), row.type.kind);
    EXPECT_EQ(var.type().choice, row.type.choice);
    // The public name is the member name without "var_", as the command line always took it.
    EXPECT_EQ(QString::fromLatin1(row.key), member_of(row).remove(QRegularExpression(u"^var_"_s)));
    EXPECT_EQ(cli::option_name(var), QString::fromLatin1(row.key));
    ASSERT_NE(setting_row_by_key(QString::fromLatin1(row.key)), nullptr);
    EXPECT_STREQ(setting_row_by_key(QString::fromLatin1(row.key))->member, row.member);
    if (!row.starts_now) {
        EXPECT_EQ(var.text(), row.default_text());
        EXPECT_EQ(var.value(), row.default_value());
        // A default-built JobSettings has to carry the same defaults as the table, so that
        // assigning one changes nothing.
        Settings from_job;
        from_job.assign(JobSettings());
        EXPECT_EQ((from_job.*row.var).value(), row.default_value());
    }
    // Also covers the rows with starts_now, which the block above leaves out.
    if (row.type.choice) {
        EXPECT_TRUE(row.type.choice->labels().contains(var.text()));
    }
}

TEST_P(SettingsTable, RoundTripsThroughTheCommandLine) {
    const SettingRow& row = GetParam();
    const Sample sample = sample_of(row);
    Settings settings;
    QStringList args{u"--set"_s, QString::fromLatin1(row.key) + u'=' + sample.given};
    cli::take_settings_options(args, settings);
    EXPECT_TRUE(args.isEmpty());
    EXPECT_EQ((settings.*row.var).text(), sample.text);
    // Passes the value on through snapshot() and assign() to a second Settings. A setting
    // forgotten in either would show its default here instead of the sample.
    Settings from_job;
    from_job.assign(settings.snapshot());
    EXPECT_EQ((from_job.*row.var).text(), sample.text);
}

TEST_P(SettingsTable, RoundTripsThroughAPresetWhereThePresetStoresIt) {
    const SettingRow& row = GetParam();
    Settings settings;
    const Sample sample = sample_of(row);
    (settings.*row.var).set(sample.text);
    const json record = collect_param_config(settings, u"2024-06-01 12:00:00"_s);
    const json* stored = at_path(record, QString::fromLatin1(row.preset_path));
    // Place 0 marks a setting that presets do not store: its path is empty, and the record must
    // have no top-level entry under its public key.
    if (row.preset_place == 0) {
        EXPECT_EQ(QString::fromLatin1(row.preset_path), QString());
        EXPECT_EQ(at_path(record, QString::fromLatin1(row.key)), nullptr);
        return;
    }
    ASSERT_NE(stored, nullptr) << row.preset_path;
    // The check above only shows that something is stored at the path. Applying the record to
    // fresh settings shows that the value itself comes back, since they held no sample before.
    Settings applied;
    apply_param_config(record, applied);
    EXPECT_EQ((applied.*row.var).text(), sample.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsTable,
                         testing::ValuesIn(setting_rows().begin(), setting_rows().end()),
                         [](const testing::TestParamInfo<SettingRow>& info) {
                             // Ends the test's name, as in
                             // Rows/SettingsTable.RoundTripsThroughTheCommandLine/var_fmt.
                             // GoogleTest wants these names unique and made of letters, digits and
                             // underscores, which a member name fulfils.
                             return std::string(info.param.member);
                         });

TEST(SettingsTable, KeysAndPresetPlacesAreUnique) {
    std::set<std::string> keys;
    std::set<int> places;
    std::set<std::string> paths;
    int stored = 0;
    for (const SettingRow& row : setting_rows()) {
        // insert() returns false in `second` when the key is already there, which is how a
        // duplicate shows.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        // Rows with place 0 share an empty path and would otherwise count as duplicates.
        if (row.preset_place > 0) {
            ++stored;
            EXPECT_TRUE(places.insert(row.preset_place).second) << row.member;
            EXPECT_TRUE(paths.insert(row.preset_path).second) << row.member;
        }
    }
    // The places run from 1 without a gap.
    EXPECT_EQ(places.size(), std::size_t(stored));
    // The places are distinct and at least 1, so the highest equals their number only if none is
    // skipped: 1, 2, 4 are three places with a highest of 4. rbegin() needs at least one stored
    // row.
    EXPECT_EQ(*places.rbegin(), stored);
}

TEST(SettingsTable, AChoiceThatIsNoneOfTheLabelsIsRefusedNamingThem) {
    for (const SettingRow& row : setting_rows()) {
        if (!row.type.choice)
            continue;
        Settings settings;
        QStringList args{u"--set"_s, QString::fromLatin1(row.key) + u"=无此项"_s};
        try {
            cli::take_settings_options(args, settings);
            ADD_FAILURE() << row.key;
        } catch (const cli::UsageError& e) {
            const QString message = QString::fromUtf8(e.what());
            for (const QString& label : row.type.choice->labels())
                EXPECT_TRUE(message.contains(label)) << message.toStdString();
        }
        // The refusal must come before the setting is written.
        EXPECT_EQ((settings.*row.var).text(), row.default_text());
    }
}

TEST(SettingsTable, OnlyTheListedSettingsRedrawThePreview) {
    QStringList redrawing;
    for (const SettingRow& row : setting_rows())
        if (row.preview)
            redrawing << member_of(row);
    // QStringList compares in order, so the names stand here in the order of the table. Moving a
    // row or changing its `preview` flag means changing this list too.
    EXPECT_EQ(redrawing, (QStringList{u"var_start"_s,           u"var_fmt"_s,
                                      u"var_weekday"_s,         u"var_weekday_pos"_s,
                                      u"var_time_font"_s,       u"var_time_size"_s,
                                      u"var_time_color"_s,      u"var_time_outline"_s,
                                      u"var_time_outline_w"_s,  u"var_time_scale"_s,
                                      u"var_time_opacity"_s,    u"var_jagged"_s,
                                      u"var_jagged_strength"_s, u"var_time_spacing_en"_s,
                                      u"var_time_spacing"_s,    u"var_time_x"_s,
                                      u"var_time_y"_s,          u"var_custom_enable"_s,
                                      u"var_custom_text"_s,     u"var_custom_sep"_s,
                                      u"var_custom_density"_s}));
}

// The option structs have defaults of their own beside those of the settings. What each reader
// makes of a default JobSettings must equal a default-built struct. The fields are compared one by
// one, so a new field needs its own line here.
TEST(TypedOptions, DefaultsAreTheSettingsDefaults) {
    const JobSettings defaults;
    const TextOptions text = read_text_options(defaults);
    const TextOptions text_default;
    EXPECT_EQ(text.format, text_default.format);
    EXPECT_EQ(text.show_weekday, text_default.show_weekday);
    EXPECT_EQ(text.weekday_pos, text_default.weekday_pos);
    EXPECT_EQ(text.custom_text, text_default.custom_text);
    EXPECT_EQ(text.custom_separator, text_default.custom_separator);
    EXPECT_EQ(text.custom_density, text_default.custom_density);
    EXPECT_EQ(text.custom_after, text_default.custom_after);

    const StampStyle style = read_stamp_style(defaults);
    const StampStyle style_default;
    EXPECT_EQ(style.font_choice, style_default.font_choice);
    EXPECT_EQ(style.size_px, style_default.size_px);
    EXPECT_EQ(style.color, style_default.color);
    EXPECT_EQ(style.outline, style_default.outline);
    EXPECT_EQ(style.outline_width_px, style_default.outline_width_px);
    EXPECT_EQ(style.spacing_px, style_default.spacing_px);
    EXPECT_EQ(style.scale, style_default.scale);
    EXPECT_EQ(style.opacity, style_default.opacity);
    EXPECT_EQ(style.jagged, style_default.jagged);
    EXPECT_EQ(style.jagged_strength, style_default.jagged_strength);
    EXPECT_EQ(style.x_px, style_default.x_px);
    EXPECT_EQ(style.y_px, style_default.y_px);

    const OutputOptions output = read_output_options(defaults);
    const OutputOptions output_default;
    EXPECT_EQ(output.mode, output_default.mode);
    EXPECT_EQ(output.keep_ext, output_default.keep_ext);
    EXPECT_EQ(output.keep_structure, output_default.keep_structure);
    EXPECT_EQ(output.embed_font, output_default.embed_font);
}

TEST(ChoiceVar, ReadsAndWritesTheChoiceAsItsLabel) {
    Settings settings;
    // A typed view of settings.pos_time: it can be const and still set the setting, because the
    // value lives in `settings`.
    const ChoiceVar<PositionPreset> pos(settings.pos_time);
    EXPECT_EQ(pos.value(), PositionPreset::BottomRight);
    int writes = 0;
    settings.pos_time.add_listener([&] { ++writes; });
    pos.set(PositionPreset::Centre);
    EXPECT_EQ(settings.pos_time.text(), u"居中"_s);
    EXPECT_EQ(pos.get(), PositionPreset::Centre);
    EXPECT_EQ(writes, 1);

    // A label that is none of the choices is refused at the write.
    try {
        settings.pos_time.set(u"中间"_s);
        FAIL() << "an unknown label must not be taken";
    } catch (const SettingReadError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  u"无效的选项 \"中间\"，可选：左上、右上、左下、右下、居中、自定义"_s);
    }
    // The refused write leaves the earlier choice in place and does not call the listener, so the
    // count stays at 1.
    EXPECT_EQ(pos.value(), PositionPreset::Centre);
    EXPECT_EQ(writes, 1);
}

// The check is made on construction. var_mode is a choice, but not one of TimeKind, and var_fmt
// holds plain text. Both are mistakes in the calling code rather than in the user's input, hence
// std::logic_error and not SettingReadError.
TEST(ChoiceVar, RefusesASettingOfAnotherType) {
    Settings settings;
    EXPECT_THROW(ChoiceVar<TimeKind>{settings.var_mode}, std::logic_error);
    EXPECT_THROW(ChoiceVar<TimeKind>{settings.var_fmt}, std::logic_error);
    EXPECT_NO_THROW(ChoiceVar<TimeKind>{settings.var_time_kind});
}

} // namespace
