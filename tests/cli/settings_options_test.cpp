/*
 * Checks how the --set and --preset options of the command line turn into settings. Most tests
 * hand cli::take_settings_options an argument list and a Settings object and then look at both:
 * options it understood are gone from the list and their values are in the settings, while bad
 * input ends in cli::UsageError. Presets come from a PresetStore whose state folder is moved into
 * a temporary folder, or from a JSON file given by its path. The range test starts the whole
 * command through test::run_cli instead, so that the exit code and the output folder are covered
 * too.
 */
#include "cli/cli.h"
#include "cli/settings_options.h"

#include "base/json_text.h"
#include "presets/preset_store.h"

#include "support/test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

TEST(SettingsOptions, WritesSettingsByTheirShortNamesInOrder) {
    Settings settings;
    QStringList args{u"--set"_s, u"fmt=%H:%M"_s,      u"clip.mp4"_s, u"--set=weekday=false"_s,
                     u"--set"_s, u"pos_time=左上"_s,  u"--set"_s,    u"custom_text=a=b"_s,
                     u"--set"_s, u"time_size=12.7"_s, u"--set"_s,    u"fmt=%Y"_s};
    cli::take_settings_options(args, settings);
    // Both spellings, "--set name=value" and "--set=name=value", are taken out around the file
    // name, which stays.
    EXPECT_EQ(args, QStringList{u"clip.mp4"_s});
    // fmt is given twice, first %H:%M and then %Y: the later one wins.
    EXPECT_EQ(settings.var_fmt.text(), u"%Y"_s);
    EXPECT_FALSE(settings.var_weekday.get_bool());
    EXPECT_EQ(settings.pos_time.text(), u"左上"_s);
    // Only the first '=' ends the name, so custom_text=a=b stores "a=b".
    EXPECT_EQ(settings.var_custom_text.text(), u"a=b"_s);
    // A fraction given for a whole number reads back cut, not rounded: 12.7 gives 12 and not 13.
    EXPECT_EQ(settings.var_time_size.get_int(), 12);
}

TEST(SettingsOptions, RefusesUnknownNamesAndBadBooleans) {
    Settings settings;
    // In turn: a member name with its var_ prefix, a name that is no setting, a word that is no
    // boolean, an assignment without '=', and --set with nothing after it.
    for (const QStringList& bad :
         {QStringList{u"--set"_s, u"var_fmt=x"_s}, QStringList{u"--set"_s, u"size=3"_s},
          QStringList{u"--set"_s, u"weekday=yes please"_s}, QStringList{u"--set"_s, u"novalue"_s},
          QStringList{u"--set"_s}}) {
        QStringList args = bad;
        EXPECT_THROW(cli::take_settings_options(args, settings), cli::UsageError)
            << bad.join(u' ').toStdString();
    }
    QStringList args{u"--set"_s, u"size=3"_s};
    try {
        cli::take_settings_options(args, settings);
        FAIL() << "an unknown name must be refused";
    } catch (const cli::UsageError& e) {
        // time_size contains the refused word "size" but pos_time does not, so a message that
        // offered only similar names would not pass.
        EXPECT_THAT(e.what(), testing::HasSubstr("time_size"));
        EXPECT_THAT(e.what(), testing::HasSubstr("pos_time"));
    }
}

struct ChoiceValueCase {
    QString assignment;
    QString stored; // "" when the value is refused
};

// Short names are taken whatever their letter case, as Fixed and BURN show. Labels must match
// whole: 链式, the beginning of 链式顺延, is refused, and so is a label with a space after it.
TEST(SettingsOptions, ChoiceSettingsTakeTheirLabelsOrShortNamesOnly) {
    const ChoiceValueCase cases[] = {
        {u"mode=chain"_s, u"链式顺延"_s},
        {u"mode=Fixed"_s, u"固定起点"_s},
        {u"mode=txt"_s, u"TXT 指定"_s},
        {u"mode=TXT 指定"_s, u"TXT 指定"_s},
        {u"mode=链式"_s, QString()},
        {u"mode="_s, QString()},
        {u"output_mode=soft"_s, u"内封 MKV（ASS）"_s},
        {u"output_mode=BURN"_s, u"硬字幕（烧录）"_s},
        {u"output_mode=内封 MKV（ASS）"_s, u"内封 MKV（ASS）"_s},
        {u"output_mode=mkv"_s, QString()},
        {u"time_kind=static"_s, u"静态时间"_s},
        {u"time_kind=running"_s, u"动态时间"_s},
        {u"time_kind=动态时间 "_s, QString()},
        {u"weekday_pos=left"_s, u"左侧"_s},
        {u"weekday_pos=右侧"_s, u"右侧"_s},
        {u"weekday_pos=up"_s, QString()},
        {u"pos_time=top-left"_s, u"左上"_s},
        {u"pos_time=bottom-right"_s, u"右下"_s},
        {u"pos_time=centre"_s, u"居中"_s},
        {u"pos_time=custom"_s, u"自定义"_s},
        {u"pos_time=middle"_s, QString()},
    };
    for (const ChoiceValueCase& c : cases) {
        // Fresh settings for each case, so that a value left by an earlier case cannot satisfy the
        // check.
        Settings settings;
        QStringList args{u"--set"_s, c.assignment};
        const QString name = c.assignment.left(c.assignment.indexOf(u'='));
        // pos_time is a member name without the var_ prefix, so it is looked up as it stands;
        // "mode" becomes "var_mode".
        SettingVar* var = settings.find(name == u"pos_time"_s ? name : u"var_"_s + name);
        ASSERT_NE(var, nullptr) << name.toStdString();
        if (c.stored.isEmpty()) {
            try {
                cli::take_settings_options(args, settings);
                // Reached only when nothing was thrown. ADD_FAILURE records that and lets the
                // remaining cases run, where FAIL would leave the test.
                ADD_FAILURE() << "accepted " << c.assignment.toStdString();
            } catch (const cli::UsageError& e) {
                EXPECT_THAT(e.what(),
                            testing::HasSubstr("setting '" + name.toStdString() + "' takes "));
            }
        } else {
            cli::take_settings_options(args, settings);
            EXPECT_EQ(var->text(), c.stored) << c.assignment.toStdString();
        }
    }
}

// A preset store whose state folder lies in `dir`.
PresetStore store_in(const QTemporaryDir& dir) {
    // Only the environment lookup is replaced: STATE_DIR_VARIABLE reads as dir/state and other
    // variables as empty, which keeps the tests away from the user's own presets.
    StateLocation location = system_state_location();
    // The path is captured by value, so the lookup does not refer to `dir` later. The folder
    // itself is deleted with `dir`, which must therefore outlive the store.
    location.getenv = [state = dir.filePath(u"state"_s)](const char* name) {
        return qstrcmp(name, STATE_DIR_VARIABLE) == 0 ? state : QString();
    };
    return PresetStore(location);
}

TEST(SettingsOptions, AppliesPresetsFirstInTheirOrderThenTheSetOptions) {
    QTemporaryDir dir;
    const PresetStore store = store_in(dir);
    Settings stored;
    stored.var_fmt.set(u"%H"_s);
    stored.var_custom_text.set(u"店"_s);
    store.save(u"夜班"_s, stored);
    // A preset may be a file with a single key; this one has no fmt.
    test::write_file(dir.filePath(u"file.json"_s), R"({"custom": {"text": "文件"}})");

    // Two sources compete for each setting. --set fmt=%M stands first in the list and still beats
    // the %H of the preset 夜班, and file.json, the later preset, replaces 店 with 文件.
    Settings settings;
    QStringList args{u"--set"_s,    u"fmt=%M"_s, u"clip.mp4"_s,
                     u"--preset"_s, u"夜班"_s,   u"--preset="_s + dir.filePath(u"file.json"_s)};
    cli::take_settings_options(args, settings, store);
    EXPECT_EQ(args, QStringList{u"clip.mp4"_s});
    EXPECT_EQ(settings.var_fmt.text(), u"%M"_s);
    EXPECT_EQ(settings.var_custom_text.text(), u"文件"_s);

    // Refused in turn: --preset without a value, a name under which nothing was saved, and a path
    // to the state folder instead of a preset file.
    for (const QStringList& bad : {QStringList{u"--preset"_s}, QStringList{u"--preset"_s, u"无"_s},
                                   QStringList{u"--preset="_s + dir.filePath(u"state"_s)}}) {
        QStringList rest = bad;
        EXPECT_THROW(cli::take_settings_options(rest, settings, store), cli::UsageError)
            << bad.join(u' ').toStdString();
    }
}

TEST(SettingsOptions, APresetWithABadValueIsNamedAndChangesNothing) {
    QTemporaryDir dir;
    const PresetStore store = store_in(dir);
    const QString file = dir.filePath(u"bad.json"_s);
    test::write_file(file, R"({"time": {"fmt": "%M"}, "time_style": {"pos_mode": "中间"}})");
    Settings settings;
    QStringList args{u"--preset"_s, file};
    try {
        cli::take_settings_options(args, settings, store);
        FAIL() << "a bad preset was taken";
    } catch (const cli::UsageError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  u"加载方案失败：time_style.pos_mode 无效的选项 \"中间\"，可选：左上、右上、左下、"
                  u"右下、居中、自定义"_s);
    }
    // time.fmt is valid and stands before the bad pos_mode in the file. Applying the keys one
    // after another would have left %M here, so the default shows that a preset is taken whole or
    // not at all.
    EXPECT_EQ(settings.var_fmt.text(), u"%Y-%m-%d %H:%M:%S"_s);
}

// Numbers outside their range and colours of another form are refused with the allowed values
// and exit code 2, before anything is written.
TEST(SettingsOptions, NumbersAndColoursOutsideTheirRangeExitWithTwo) {
    QTemporaryDir dir;
    const struct {
        const char* set;
        // Part of the error output; some cases leave out the "got" at the end.
        const char* message;
    } cases[] = {
        {"parallel=abc", "setting 'parallel' takes a whole number from 1 to 8, got 'abc'"},
        {"parallel=9", "setting 'parallel' takes a whole number from 1 to 8, got '9'"},
        {"time_size=-5", "setting 'time_size' takes a whole number from 8 to 512, got '-5'"},
        {"time_color=#GGGGGG", "setting 'time_color' takes a colour #RRGGBB, got '#GGGGGG'"},
        {"time_outline=red", "setting 'time_outline' takes a colour #RRGGBB, got 'red'"},
        {"time_scale=1e308", "setting 'time_scale' takes a number from 0.1 to 5, got '1e308'"},
        {"time_opacity=1.01", "setting 'time_opacity' takes a number from 0 to 1, got '1.01'"},
        {"time_outline_w=21", "setting 'time_outline_w' takes a whole number from 0 to 20"},
        {"jagged_strength=0", "setting 'jagged_strength' takes a whole number from 1 to 8"},
        {"time_spacing=101", "setting 'time_spacing' takes a whole number from 0 to 100"},
        {"time_x=-1", "setting 'time_x' takes a whole number from 0 to 99999, got '-1'"},
        {"custom_density=11", "setting 'custom_density' takes a whole number from 0 to 10"},
    };
    const QString out = dir.filePath(u"out"_s);
    for (const auto& c : cases) {
        // a.mp4 is never created, so the message check matters as well as the exit code: it shows
        // that the setting was refused and not the input.
        const auto result = test::run_cli({u"run"_s, u"--set"_s, QString::fromUtf8(c.set), u"-o"_s,
                                           out, dir.filePath(u"a.mp4"_s)});
        EXPECT_EQ(result.exit_code, 2) << c.set;
        EXPECT_THAT(result.err.toStdString(), testing::HasSubstr(c.message));
    }
    // Every run above was given this folder with -o.
    EXPECT_FALSE(QFileInfo::exists(out));

    // A long value is echoed cut.
    QStringList args{u"--set"_s, u"time_size="_s + QString(100000, u'9')};
    Settings settings;
    try {
        cli::take_settings_options(args, settings);
        FAIL();
    } catch (const cli::UsageError& e) {
        // The ellipsis stands inside the closing quote, right after the digits that are kept; an
        // uncut echo of the 100000 nines would end without it.
        EXPECT_THAT(e.what(), testing::EndsWith(QString(80, u'9').toStdString() + "…'"));
    }
}

} // namespace
