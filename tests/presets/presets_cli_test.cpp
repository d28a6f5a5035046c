/*
 * Runs the command-line program's presets actions as separate processes and checks exit codes,
 * output and the files left behind. State passes from one call to the next only through a
 * temporary state folder named in the environment, so the order of calls within a test matters.
 * Exit code 0 means done, 1 that deleting found no such preset, and 2 that the arguments could not
 * be used.
 */
#include "base/json_text.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

class PresetsCli : public testing::Test {
protected:
    test::RunResult cli(const QStringList& args) const {
        return test::run_cli(args, {u"KORVEL_STATE_DIR="_s + state_dir()});
    }
    QString state_dir() const { return dir.filePath(u"state"_s); }
    // Adds the extension but does not sanitize, so callers pass the stored name: a_b, not a/b.
    QString preset_file(const QString& name) const {
        return state_dir() + u"/presets/"_s + name + u".json"_s;
    }
    QTemporaryDir dir;
};

TEST_F(PresetsCli, SavesListsAndDeletes) {
    auto result = cli({u"presets"_s, u"save"_s, u" a/b "_s, u"--set"_s, u"custom_text=行\"一\""_s});
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.out), u"方案已保存：a_b\n"_s);
    EXPECT_EQ(read_json_file(preset_file(u"a_b"_s), PRESET_FILE_LIMIT)["custom"]["text"],
              "行\"一\"");

    ASSERT_EQ(cli({u"presets"_s, u"save"_s, u"默认"_s}).exit_code, 0);
    result = cli({u"presets"_s, u"list"_s});
    EXPECT_EQ(result.exit_code, 0);
    // The default preset is listed first although it was saved second.
    EXPECT_EQ(QString::fromUtf8(result.out), u"默认\na_b\n"_s);

    // Delete sanitizes its argument as save does, so the typed a/b reaches a_b.json.
    result = cli({u"presets"_s, u"delete"_s, u"a/b"_s});
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(preset_file(u"a_b"_s)));
    result = cli({u"presets"_s, u"delete"_s, u"a/b"_s});
    // A missing preset is an error here, whereas PresetStore's delete_selected passes over it
    // silently; the message repeats the name as typed.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(QString::fromUtf8(result.err), u"korvel-stamp-cli: 未找到方案：a/b\n"_s);
}

TEST_F(PresetsCli, APresetIsAppliedBeforeTheSetOptions) {
    // The base preset sets two values and the later call overrides only fmt: a size of 64 in the
    // result can only come from the preset, and %M only from --set.
    ASSERT_EQ(cli({u"presets"_s, u"save"_s, u"base"_s, u"--set"_s, u"fmt=%H"_s, u"--set"_s,
                   u"time_size=64"_s})
                  .exit_code,
              0);
    // By name, then by path; the --set before the --preset still wins.
    for (const QString& preset : {u"base"_s, preset_file(u"base"_s)}) {
        const auto result =
            cli({u"presets"_s, u"save"_s, u"--set=fmt=%M"_s, u"derived"_s, u"--preset"_s, preset});
        ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
        const auto record = read_json_file(preset_file(u"derived"_s), PRESET_FILE_LIMIT);
        EXPECT_EQ(record["time"]["fmt"], "%M");
        EXPECT_EQ(record["time_style"]["size"], 64);
    }
}

TEST_F(PresetsCli, RefusesWhatItCannotUse) {
    test::write_file(dir.filePath(u"list.json"_s), "[1]");
    struct Case {
        QStringList args;
        int exit_code;
        // A part of the expected error output, not the whole line.
        const char* message;
    };
    // Both preset sources are covered, an unknown name and a file holding valid JSON that is no
    // object, along with a bad setting value and wrong argument counts. An empty NAME is refused
    // separately from a missing one.
    const Case cases[] = {
        {{u"presets"_s, u"save"_s, u"x"_s, u"--preset"_s, u"nowhere"_s}, 2, "未找到方案：nowhere"},
        {{u"presets"_s, u"save"_s, u"x"_s, u"--preset"_s, dir.filePath(u"list.json"_s)},
         2,
         "加载方案失败：配置文件格式不正确（不是 JSON 对象）"},
        {{u"presets"_s, u"save"_s, u"x"_s, u"--set"_s, u"time_size=big"_s},
         2,
         "setting 'time_size' takes a whole number from 8 to 512, got 'big'"},
        {{u"presets"_s, u"save"_s}, 2, "needs exactly one NAME"},
        {{u"presets"_s, u"save"_s, u""_s}, 2, "not empty"},
        {{u"presets"_s, u"list"_s, u"extra"_s}, 2, "takes no arguments"},
        {{u"presets"_s, u"rename"_s, u"a"_s}, 2, "unknown presets action"},
        {{u"presets"_s}, 2, "needs an action"},
    };
    for (const Case& c : cases) {
        const auto result = cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.args.join(u' ').toStdString();
        EXPECT_THAT(result.err.toStdString(), testing::HasSubstr(c.message));
    }
    // The refused saves that got as far as a usable name all used x, so one check covers them: the
    // preset and settings must be accepted before anything is written.
    EXPECT_FALSE(QFile::exists(preset_file(u"x"_s)));
}

} // namespace
