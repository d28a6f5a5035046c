#include "cli/cli.h"
#include "cli/settings_options.h"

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

} // namespace
