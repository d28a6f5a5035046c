/*
 * Checks how presets are named, listed, saved, overwritten, deleted and applied, using real files
 * in a temporary folder. Each fixture test builds a store whose state location is redirected to
 * that folder, calls one store operation, then compares the returned outcome (message, selection,
 * refresh flag) with what is on disk. Name cleaning has its own table of cases, and so do preset
 * files that must fail to load. Several tests put an obstacle in place first, such as a file where
 * a folder belongs, a link or a pipe, so that the error path runs.
 */
#include "presets/preset_store.h"

#include "base/json_text.h"
#include "base/safe_save.h"
#include "presets/last_settings.h"
#include "presets/param_config.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <functional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using namespace korvel;
using json = nlohmann::ordered_json;

namespace {

// One typed name and the name expected from it. GoogleTest finds PrintTo by argument lookup and
// shows the typed text in quotes, which keeps leading and trailing spaces visible in a failure.
struct NameCase {
    QString typed;
    QString name;
    friend void PrintTo(const NameCase& c, std::ostream* os) {
        *os << '"' << c.typed.toStdString() << '"';
    }
};

class SanitizePresetName : public testing::TestWithParam<NameCase> {};

TEST_P(SanitizePresetName, GivesASafeName) {
    EXPECT_EQ(sanitize_preset_name(GetParam().typed), GetParam().name);
}

// A run of forbidden characters becomes one underscore and a run of whitespace one space, with
// U+3000 counted as whitespace; a name with nothing left gets the default. The limit is 60
// characters, cut after the trimming: 59 x's, two spaces and y shrink to 61 characters, and the
// cut leaves a space at the end. The emoji case shows that code points are counted, since its
// result holds 61 UTF-16 units.
INSTANTIATE_TEST_SUITE_P(
    All, SanitizePresetName,
    testing::Values(NameCase{u"  a/b  "_s, u"a_b"_s}, NameCase{u"a:/b"_s, u"a_b"_s},
                    NameCase{u"a\\*?\"<>|b"_s, u"a_b"_s}, NameCase{u"a / b"_s, u"a _ b"_s},
                    NameCase{u"two\t\twords"_s, u"two words"_s},
                    NameCase{u"夏天\u3000\n 晚上"_s, u"夏天 晚上"_s},
                    NameCase{u"   "_s, u"未命名"_s}, NameCase{QString(), u"未命名"_s},
                    NameCase{u"\u3000"_s, u"未命名"_s}, NameCase{u"_"_s, u"_"_s},
                    NameCase{QString(70, u'x'), QString(60, u'x')},
                    NameCase{QString(59, u'x') + u"  y"_s, QString(59, u'x') + u' '},
                    NameCase{QString(59, u'x') + u"😀😀"_s, QString(59, u'x') + u"😀"_s},
                    NameCase{u"..."_s, u"..."_s}));

// A store whose state folder is a temporary folder.
class PresetStoreTest : public testing::Test {
protected:
    PresetStoreTest() : store(location()) {}

    // Replaces the environment lookup of the real location, so the state directory variable names
    // the temporary folder and other variables read as unset. The lambda holds its own copy of the
    // path, because the returned location outlives this call.
    StateLocation location() const {
        StateLocation l = system_state_location();
        const QString state_dir = dir.filePath(u"state"_s);
        l.getenv = [state_dir](const char* name) {
            return qstrcmp(name, STATE_DIR_VARIABLE) == 0 ? state_dir : QString();
        };
        return l;
    }
    // Takes the file name as it stands, extension included and without sanitizing, so tests can
    // place files that the store itself would name differently.
    QString preset_file(const QString& name) const {
        return dir.filePath(u"state/presets/"_s + name);
    }
    // Confirmation callback for paths that must not ask. A call fails the test, and the false it
    // returns counts as a declined deletion.
    static bool never_asked(const QString&, const QString&) {
        ADD_FAILURE() << "asked";
        return false;
    }

    // Must stay declared before store: members are initialised in declaration order, and
    // location() reads dir while store is being constructed. It is also destroyed after store, so
    // the folder outlasts its user.
    QTemporaryDir dir;
    PresetStore store;
    Settings settings;
};

TEST_F(PresetStoreTest, ThePresetsFolderLiesBesideTheStateFile) {
    EXPECT_EQ(store.preset_dir(), dir.filePath(u"state/presets"_s));
    // Asking for the path is enough to create the folder; no preset has been saved yet.
    EXPECT_TRUE(QFileInfo(store.preset_dir()).isDir());
    EXPECT_EQ(store.preset_path(u" a:/b "_s), preset_file(u"a_b.json"_s));
}

TEST_F(PresetStoreTest, ListsTheStoredNamesInDisplayOrder) {
    for (const QString& name : {u"b"_s, u"默认"_s, u"A"_s, u"c"_s, u"Zeta"_s, u"夏天"_s, u"春天"_s})
        test::write_file(preset_file(name + u".json"_s), "{}");
    test::write_file(preset_file(u"X.JSON"_s), "{}");
    test::write_file(preset_file(u"notes.txt"_s), "");
    test::write_file(preset_file(u"a.json.bak"_s), "");
    // The default preset comes first, then Latin names without regard to case, then Chinese names
    // by code point: 夏 (U+590F) precedes 春 (U+6625), although pinyin order would reverse them.
    // X.JSON counts as a preset, while a.json.bak does not because its last extension differs.
    EXPECT_EQ(store.list_presets(), (QStringList{u"默认"_s, u"A"_s, u"b"_s, u"c"_s, u"X"_s,
                                                 u"Zeta"_s, u"夏天"_s, u"春天"_s}));
}

TEST_F(PresetStoreTest, ListsANameOnceWhateverTheExtensionCase) {
    test::write_file(preset_file(u"X.json"_s), "{}");
    // On a file system that ignores case this rewrites the first file, elsewhere it makes a second
    // one. The list must hold one X either way.
    test::write_file(preset_file(u"X.Json"_s), "{}");
    EXPECT_EQ(store.list_presets(), QStringList{u"X"_s});
}

TEST_F(PresetStoreTest, SavesUnderTheSanitizedNameAndSelectsIt) {
    // The line break, quotes and backslash all need escaping in JSON, so reading the record back
    // checks the escaping as well.
    settings.var_custom_text.set(u"行一\n\"行二\"\\"_s);
    const PresetOutcome outcome = store.save_as(u"  a/b  "_s, settings);
    EXPECT_EQ(outcome.message.box, PresetMessage::Box::Information);
    EXPECT_EQ(outcome.message.title, u"已保存"_s);
    EXPECT_EQ(outcome.message.text, u"方案已保存：a_b"_s);
    // The selection is the sanitized name, which is also the one the refreshed list contains.
    EXPECT_EQ(outcome.selection, u"a_b"_s);
    EXPECT_TRUE(outcome.refresh_list);
    const json record = read_preset_file(preset_file(u"a_b.json"_s));
    EXPECT_EQ(record["custom"]["text"], "行一\n\"行二\"\\");
    EXPECT_EQ(record["version"], PRESET_VERSION);
    EXPECT_EQ(store.list_presets(), QStringList{u"a_b"_s});
}

// A cancelled prompt arrives as an empty optional and an empty entry as an engaged optional
// holding an empty string. Both end without a message, a selection or a file.
TEST_F(PresetStoreTest, ACancelledOrEmptyNameSavesNothing) {
    for (const std::optional<QString>& typed :
         {std::optional<QString>(), std::optional(QString())}) {
        const PresetOutcome outcome = store.save_as(typed, settings);
        EXPECT_EQ(outcome.message.box, PresetMessage::Box::None);
        EXPECT_FALSE(outcome.selection.has_value());
    }
    EXPECT_TRUE(store.list_presets().isEmpty());
    // Three spaces are not an empty entry: they pass the check above, sanitize to nothing and are
    // saved under the default name.
    EXPECT_EQ(store.save_as(u"   "_s, settings).message.text, u"方案已保存：未命名"_s);
    EXPECT_TRUE(QFile::exists(preset_file(u"未命名.json"_s)));
}

TEST_F(PresetStoreTest, SavingAnExistingNameReplacesItWhole) {
    // The old file is far longer than the new one, so a save that wrote over its start without
    // truncating would leave old bytes at the end and the parse below would fail.
    test::write_file(preset_file(u"夏天.json"_s), QByteArray(10000, ' ') + "{}");
    settings.var_fmt.set(u"%H:%M"_s);
    store.save_as(u"夏天"_s, settings);
    const QByteArray bytes = test::read_file(preset_file(u"夏天.json"_s));
    EXPECT_EQ(parse_json_file_text(bytes)["time"]["fmt"], "%H:%M");
    // The version comes first and the indent is two spaces. The number is written out here, so a
    // change of PRESET_VERSION needs a change to this line too.
    EXPECT_TRUE(bytes.startsWith("{\n  \"version\": 2,"));
    // Hidden files are included so that a temporary file left over from the save would show up in
    // the list.
    EXPECT_EQ(QDir(store.preset_dir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"夏天.json"_s});
}

TEST_F(PresetStoreTest, AFolderThatCannotBeWrittenGivesTheSaveFailure) {
    // A file where the presets folder belongs makes the folder impossible to create.
    test::write_file(dir.filePath(u"state/presets"_s), "");
    const PresetOutcome outcome = store.save_as(u"x"_s, settings);
    EXPECT_EQ(outcome.message.box, PresetMessage::Box::Error);
    EXPECT_THAT(outcome.message.text.toStdString(),
                testing::StartsWith("保存方案失败：无法写入文件："));
    // Listing with an unusable folder gives an empty list rather than an error.
    EXPECT_TRUE(store.list_presets().isEmpty());
}

#ifndef Q_OS_WIN
// Whoever can put a link in the state folder must not make a save replace the file it leads to:
// the preset, the last settings and the state file each refuse to write through it.
TEST_F(PresetStoreTest, NoSaveWritesThroughALinkInTheStateFolder) {
    const QString victim = dir.filePath(u"victim.txt"_s);
    const StateLocation state = location();
    const struct {
        QString path;
        std::function<QString()> save; // the failure it shows, "" for none
    } cases[] = {
        {preset_file(u"夏天.json"_s),
         [&] { return store.save_as(u"夏天"_s, settings).message.text; }},
        {last_settings_path(state),
         [&] {
             // This save reports failure by throwing, unlike the store, which returns a message;
             // the catch turns it into text so that one loop can check both.
             try {
                 save_last_settings(state, collect_last_settings(settings, {}));
                 return QString();
             } catch (const JsonFileError& e) {
                 return QString::fromUtf8(e.what());
             }
         }},
        {state_file_path(state),
         [&] {
             // Gives no failure text to compare, so the loop checks this case by its effects on
             // the files.
             record_last_preset(state, u"夏天"_s);
             return QString();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        test::write_file(victim, "the victim's own");
        // Creating a link does not create its parent folders, so they must exist first.
        QDir().mkpath(QFileInfo(c.path).path());
        ASSERT_TRUE(QFile::link(victim, c.path));
        const QString failure = c.save();
        if (c.path != state_file_path(state)) {
            EXPECT_THAT(failure.toStdString(), testing::HasSubstr(c.path.toStdString()));
            EXPECT_THAT(failure.toStdString(),
                        testing::HasSubstr(QString::fromUtf16(SAVE_THROUGH_LINK).toStdString()));
        }
        EXPECT_EQ(test::read_file(victim), QByteArray("the victim's own"));
        // The link must survive too: a save that renamed a new file over it would spare the victim
        // but fail here.
        EXPECT_TRUE(QFileInfo(c.path).isSymLink());
        EXPECT_EQ(QDir(QFileInfo(c.path).path()).entryList({u".korvel-save-*"_s}, QDir::Hidden),
                  QStringList());
    }
}
#endif

TEST_F(PresetStoreTest, OverwriteSavesUnderTheSelectionOrAsksForAName) {
    // A blank selection gives no name to save under, so the outcome asks for one and shows no
    // message.
    const PresetOutcome asked = store.save_overwrite(u"  "_s, settings);
    EXPECT_TRUE(asked.ask_for_name);
    EXPECT_EQ(asked.message.box, PresetMessage::Box::None);
    const PresetNamePrompt prompt = preset_name_prompt(u"  "_s);
    EXPECT_EQ(prompt.title, u"保存参数方案"_s);
    EXPECT_EQ(prompt.prompt, u"请输入方案名称："_s);
    EXPECT_EQ(prompt.initial_text, QString());
    EXPECT_EQ(preset_name_prompt(u" 夏天 "_s).initial_text, u"夏天"_s);

    // No such preset exists yet, but the message still speaks of overwriting: it depends on the
    // operation, not on whether a file was there.
    const PresetOutcome saved = store.save_overwrite(u" 夏天 "_s, settings);
    EXPECT_FALSE(saved.ask_for_name);
    EXPECT_EQ(saved.message.text, u"方案已覆盖保存：夏天"_s);
    EXPECT_EQ(saved.selection, u"夏天"_s);
    EXPECT_TRUE(QFile::exists(preset_file(u"夏天.json"_s)));
}

TEST_F(PresetStoreTest, DeleteAsksFirstAndEmptiesTheSelection) {
    const PresetOutcome nothing = store.delete_selected(u" "_s, never_asked);
    EXPECT_EQ(nothing.message.box, PresetMessage::Box::Information);
    EXPECT_EQ(nothing.message.title, u"提示"_s);
    EXPECT_EQ(nothing.message.text, u"请先选择一个方案再删除。"_s);

    test::write_file(preset_file(u"夏天.json"_s), "{}");
    QStringList questions;
    bool answer = false;
    // Captures by reference, so each question is recorded and changing answer later changes the
    // reply.
    const auto confirm = [&](const QString& title, const QString& text) {
        questions << title + u'|' + text;
        return answer;
    };
    const PresetOutcome declined = store.delete_selected(u" 夏天 "_s, confirm);
    // No selection value means the current one stays, whereas the empty string expected after a
    // deletion clears it.
    EXPECT_FALSE(declined.selection.has_value());
    EXPECT_TRUE(QFile::exists(preset_file(u"夏天.json"_s)));

    answer = true;
    for (int round = 0; round < 2; ++round) { // the second finds the file gone
        const PresetOutcome deleted = store.delete_selected(u" 夏天 "_s, confirm);
        EXPECT_EQ(deleted.message.box, PresetMessage::Box::None);
        EXPECT_EQ(deleted.selection, QString());
        EXPECT_TRUE(deleted.refresh_list);
    }
    EXPECT_FALSE(QFile::exists(preset_file(u"夏天.json"_s)));
    // One question from the declined call and one from each round, so the user is asked even when
    // the file is already gone. The name appears trimmed.
    EXPECT_EQ(questions, QStringList(3, u"确认|确定删除方案：夏天 ？"_s));
}

TEST_F(PresetStoreTest, AFailedDeleteSaysWhy) {
    // A folder with something in it stands at the preset's path, and it cannot be removed as a
    // file.
    ASSERT_TRUE(QDir().mkpath(preset_file(u"夏天.json/inside"_s)));
    const PresetOutcome outcome =
        store.delete_selected(u"夏天"_s, [](const QString&, const QString&) { return true; });
    EXPECT_EQ(outcome.message.box, PresetMessage::Box::Error);
    EXPECT_THAT(outcome.message.text.toStdString(),
                testing::StartsWith("删除失败：无法删除文件："));
}

TEST_F(PresetStoreTest, ApplyingASelectionSetsTheSettingsAndNotesIt) {
    test::write_file(dir.filePath(u"state/state.json"_s),
                     "{\"compliance_accepted\": true, \"compliance_version\": 1}");
    Settings source;
    source.var_fmt.set(u"%H"_s);
    store.save(u"夏天"_s, source);
    int applied = 0;
    const PresetOutcome outcome = store.apply_selected(u" 夏天 "_s, settings, [&] { ++applied; });
    EXPECT_EQ(outcome.message.box, PresetMessage::Box::None);
    EXPECT_FALSE(outcome.selection.has_value());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(settings.var_fmt.text(), u"%H"_s);
    EXPECT_EQ(test::read_file(dir.filePath(u"state/state.json"_s)),
              QByteArray("{\n  \"compliance_accepted\": true,\n  \"compliance_version\": 1,\n"
                         "  \"last_preset\": \"\xE5\xA4\x8F\xE5\xA4\xA9\"\n}"));
    // A blank selection is ignored silently, and the call shows that the callback may be omitted.
    EXPECT_EQ(store.apply_selected(u"  "_s, settings).message.box, PresetMessage::Box::None);
}

TEST_F(PresetStoreTest, ApplyingAMissingPresetWarns) {
    // Listed, but its name is not what sanitizing gives, so it cannot be found by that name.
    test::write_file(preset_file(u"a  b.json"_s), "{}");
    EXPECT_EQ(store.list_presets(), QStringList{u"a  b"_s});
    const PresetOutcome outcome = store.apply_selected(u"a  b"_s, settings);
    EXPECT_EQ(outcome.message.box, PresetMessage::Box::Warning);
    EXPECT_EQ(outcome.message.title, u"提示"_s);
    // The message repeats the selected name with both spaces, not the sanitized "a b" that the
    // lookup used.
    EXPECT_EQ(outcome.message.text, u"未找到方案：a  b"_s);
    EXPECT_TRUE(outcome.refresh_list);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"state/state.json"_s)));
}

#ifndef Q_OS_WIN
// Reading /dev/zero would not end, and opening a pipe that has no writer normally blocks, so the
// file kind has to be checked before any such read or this test hangs.
TEST_F(PresetStoreTest, APresetThatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
    const QString zero = preset_file(u"零.json"_s);
    const QString fifo = preset_file(u"管道.json"_s);
    const QString big = preset_file(u"大.json"_s);
    store.preset_dir(); // made when first asked for
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, zero));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Valid JSON, 24 bytes over the limit: the text alone fills it and the surrounding syntax adds
    // the rest. Only the size can be the reason for refusal.
    test::write_file(big, "{\"custom\": {\"text\": \"" +
                              QByteArray(PRESET_FILE_LIMIT.max_bytes, 'x') + "\"}}");
    const std::pair<QString, QString> cases[] = {{u"零"_s, u"不是普通文件"_s},
                                                 {u"管道"_s, u"不是普通文件"_s},
                                                 {u"大"_s, u"文件超过 1 MB 的大小上限"_s}};
    for (const auto& [name, reason] : cases) {
        const PresetOutcome outcome = store.apply_selected(name, settings);
        EXPECT_EQ(outcome.message.box, PresetMessage::Box::Error);
        EXPECT_EQ(outcome.message.text,
                  u"加载方案失败：无法读取预设文件 %1：%2"_s.arg(
                      QDir::toNativeSeparators(preset_file(name + u".json"_s)), reason));
    }
    EXPECT_EQ(settings.var_custom_text.text(), QString());
}
#endif

// A file's content and the start of the message it must cause, after the common load failure
// prefix. The label becomes part of the test name, so it must be unique and use only letters,
// digits and underscores.
struct BadPreset {
    const char* label;
    QByteArray bytes;
    QString text;
    friend void PrintTo(const BadPreset& c, std::ostream* os) { *os << c.label; }
};

// The fixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class ApplyingABadPreset : public PresetStoreTest, public testing::WithParamInterface<BadPreset> {};

TEST_P(ApplyingABadPreset, ShowsTheLoadFailure) {
    test::write_file(preset_file(u"坏.json"_s), GetParam().bytes);
    int applied = 0;
    const PresetOutcome outcome = store.apply_selected(u"坏"_s, settings, [&] { ++applied; });
    EXPECT_EQ(outcome.message.box, PresetMessage::Box::Error);
    EXPECT_EQ(outcome.message.title, u"错误"_s);
    EXPECT_THAT(outcome.message.text.toStdString(),
                testing::StartsWith((u"加载方案失败："_s + GetParam().text).toStdString()));
    // A failed load must neither run the callback nor note the preset as the last one used.
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"state/state.json"_s)));
}

// The cases run from the bytes inward: encoding, JSON syntax, the top-level type, then single
// values. In not_utf8, \xB4 is a continuation byte with no lead byte before it; in
// size_out_of_range, -5 is an integer but lies below the minimum of 8.
INSTANTIATE_TEST_SUITE_P(
    All, ApplyingABadPreset,
    testing::Values(BadPreset{"array", "[]", u"配置文件格式不正确（不是 JSON 对象）"_s},
                    BadPreset{"bom", "\xEF\xBB\xBF{}", u"文件以字节顺序标记"_s},
                    BadPreset{"not_utf8", "{\"mode\": \"\xB4\xF3\"}", u"文件不是有效的 UTF-8"_s},
                    BadPreset{"not_json", "{mode}", u"不是有效的 JSON"_s},
                    BadPreset{"bad_value", "{\"time_style\": {\"x\": [1]}}",
                              u"time_style.x 需要整数，但得到 [1]"_s},
                    BadPreset{"size_out_of_range", "{\"time_style\": {\"size\": -5}}",
                              u"time_style.size 需要 8 到 512 之间的整数，但得到 \"-5\""_s},
                    BadPreset{"colour_name", "{\"time_style\": {\"color\": \"red\"}}",
                              u"time_style.color 需要 #RRGGBB 形式的颜色"_s}),
    [](const testing::TestParamInfo<BadPreset>& info) { return std::string(info.param.label); });

} // namespace
