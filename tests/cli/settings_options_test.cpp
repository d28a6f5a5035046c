#include "cli/cli.h"
#include "cli/settings_options.h"

#include "base/json_text.h"
#include "presets/preset_store.h"

#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

TEST(SettingsOptions, WritesSettingsByTheirShortNamesInOrder) {
    Settings settings;
    QStringList args{u"--set"_s, u"fmt=%H:%M"_s,      u"clip.mp4"_s, u"--set=weekday=false"_s,
                     u"--set"_s, u"pos_time=左上"_s,  u"--set"_s,    u"custom_text=a=b"_s,
                     u"--set"_s, u"time_size=12.7"_s, u"--set"_s,    u"fmt=%Y"_s};
    cli::take_settings_options(args, settings);
    EXPECT_EQ(args, QStringList{u"clip.mp4"_s});
    EXPECT_EQ(settings.var_fmt.text(), u"%Y"_s);
    EXPECT_FALSE(settings.var_weekday.get_bool());
    EXPECT_EQ(settings.pos_time.text(), u"左上"_s);
    EXPECT_EQ(settings.var_custom_text.text(), u"a=b"_s);
    EXPECT_EQ(settings.var_time_size.get_int(), 12);
}

TEST(SettingsOptions, RefusesUnknownNamesAndBadBooleans) {
    Settings settings;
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
        EXPECT_THAT(e.what(), testing::HasSubstr("time_size"));
        EXPECT_THAT(e.what(), testing::HasSubstr("pos_time"));
    }
}

TEST(SettingsOptions, AppliesPresetsFirstInTheirOrderThenTheSetOptions) {
    QTemporaryDir dir;
    StateLocation location = system_state_location();
    location.getenv = [state = dir.filePath(u"state"_s)](const char* name) {
        return qstrcmp(name, STATE_DIR_VARIABLE) == 0 ? state : QString();
    };
    const PresetStore store(location);
    Settings stored;
    stored.var_fmt.set(u"%H"_s);
    stored.var_custom_text.set(u"店"_s);
    store.save(u"夜班"_s, stored);
    test::write_file(dir.filePath(u"file.json"_s), R"({"custom": {"text": "文件"}})");

    Settings settings;
    QStringList args{u"--set"_s,    u"fmt=%M"_s, u"clip.mp4"_s,
                     u"--preset"_s, u"夜班"_s,   u"--preset="_s + dir.filePath(u"file.json"_s)};
    cli::take_settings_options(args, settings, store);
    EXPECT_EQ(args, QStringList{u"clip.mp4"_s});
    EXPECT_EQ(settings.var_fmt.text(), u"%M"_s);
    EXPECT_EQ(settings.var_custom_text.text(), u"文件"_s);

    for (const QStringList& bad : {QStringList{u"--preset"_s}, QStringList{u"--preset"_s, u"无"_s},
                                   QStringList{u"--preset="_s + dir.filePath(u"state"_s)}}) {
        QStringList rest = bad;
        EXPECT_THROW(cli::take_settings_options(rest, settings, store), cli::UsageError)
            << bad.join(u' ').toStdString();
    }
}

} // namespace
