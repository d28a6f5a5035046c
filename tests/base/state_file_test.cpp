/*
 * Checks where the state file is placed and what loading and saving it do. state_file_path learns
 * its surroundings only through StateLocation, so the path tests play each platform with made-up
 * folders and touch no disk. The StateRecord tests start from the system's location but steer it
 * by STATE_DIR_VARIABLE into a temporary folder, where they read and write real files. Failures
 * there are not thrown: a state that cannot be used loads as an empty object, and a failed save
 * leaves the folder as it was.
 */
#include "base/state_file.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace korvel;
using json = nlohmann::ordered_json;

namespace {

struct PathCase {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    Platform platform;
    QString appdata;
    QString override_dir;
    QString home;
    bool folders_can_be_made;
    QString expected;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }
};

class StateFilePath : public testing::TestWithParam<PathCase> {};

TEST_P(StateFilePath, FollowsThePlatformAndFallsBackBesideTheProgram) {
    const PathCase& c = GetParam();
    QStringList made;
    StateLocation location;
    location.platform = c.platform;
    // Variables other than these two read as empty, so the environment of the machine running the
    // test has no say.
    location.getenv = [&c](const char* name) {
        if (qstrcmp(name, "APPDATA") == 0)
            return c.appdata;
        if (qstrcmp(name, STATE_DIR_VARIABLE) == 0)
            return c.override_dir;
        return QString();
    };
    location.home = c.home;
    location.program_dir =
        c.platform == Platform::Windows ? u"D:\\Apps\\Korvel"_s : u"/opt/korvel"_s;
    // Notes the folder and gives the case's answer without creating anything.
    location.make_folders = [&](const QString& folder) {
        made << folder;
        return c.folders_can_be_made;
    };
    EXPECT_EQ(state_file_path(location), c.expected);
    // The folder is created, never the fallback.
    const bool fell_back = c.expected.startsWith(location.program_dir);
    // On success the file's own folder must be requested, once and nothing else. On a fallback
    // other folders may have been tried, but the program's folder must not be among them.
    if (!fell_back)
        EXPECT_EQ(made, QStringList{path_dirname(c.platform, c.expected)});
    else
        EXPECT_FALSE(made.contains(location.program_dir));
}

// Windows tries APPDATA, then the home folder, then the program's folder. The macOS and other
// cases set APPDATA to /ignored to show that it counts on Windows only. The override wins although
// a home folder is known.
INSTANTIATE_TEST_SUITE_P(
    All, StateFilePath,
    testing::Values(
        PathCase{"windows_appdata",
                 Platform::Windows,
                 u"C:\\Users\\li\\AppData\\Roaming"_s,
                 {},
                 u"C:\\Users\\li"_s,
                 true,
                 u"C:\\Users\\li\\AppData\\Roaming\\Ambrix\\Lumacord\\state.json"_s},
        PathCase{"windows_no_appdata",
                 Platform::Windows,
                 {},
                 {},
                 u"C:\\Users\\li"_s,
                 true,
                 u"C:\\Users\\li\\Ambrix\\Lumacord\\state.json"_s},
        PathCase{"windows_nothing_known",
                 Platform::Windows,
                 {},
                 {},
                 {},
                 true,
                 u"D:\\Apps\\Korvel\\state.json"_s},
        PathCase{"windows_cannot_create",
                 Platform::Windows,
                 u"C:\\Roaming"_s,
                 {},
                 {},
                 false,
                 u"D:\\Apps\\Korvel\\state.json"_s},
        PathCase{"macos",
                 Platform::MacOS,
                 u"/ignored"_s,
                 {},
                 u"/Users/li"_s,
                 true,
                 u"/Users/li/Library/Application Support/Ambrix/Lumacord/state.json"_s},
        PathCase{"other",
                 Platform::Other,
                 u"/ignored"_s,
                 {},
                 u"/home/li"_s,
                 true,
                 u"/home/li/.config/ambrix/lumacord/state.json"_s},
        PathCase{"other_cannot_create",
                 Platform::Other,
                 {},
                 {},
                 u"/home/li"_s,
                 false,
                 u"/opt/korvel/state.json"_s},
        PathCase{"other_no_home", Platform::Other, {}, {}, {}, true, u"/opt/korvel/state.json"_s},
        PathCase{"override",
                 Platform::Other,
                 {},
                 u"/tmp/k state"_s,
                 u"/home/li"_s,
                 true,
                 u"/tmp/k state/state.json"_s}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

class StateRecord : public testing::Test {
protected:
    StateLocation location() const {
        StateLocation l = system_state_location();
        // The lambda refers to the fixture's `dir`, so a location must not outlive the test that
        // asked for it.
        l.getenv = [this](const char* name) {
            return qstrcmp(name, STATE_DIR_VARIABLE) == 0 ? dir.filePath(u"state"_s) : QString();
        };
        return l;
    }
    QString state_path() const { return dir.filePath(u"state/state.json"_s); }

    QTemporaryDir dir;
};

TEST_F(StateRecord, MissingDamagedOrEmptyStateLoadsAsAnEmptyRecord) {
    // Nothing has been written yet, and even the state folder does not exist.
    EXPECT_EQ(load_state(location()), json::object());
    // In turn: cut off midway, an array instead of an object, an empty object, a byte order mark
    // before an otherwise good object, and a byte that is not UTF-8. nlohmann's parser skips such
    // a mark, so that refusal is load_state's own.
    for (const QByteArray& bytes : {QByteArray("{\"a\": "), QByteArray("[1]"), QByteArray("{}"),
                                    QByteArray("\xEF\xBB\xBF{\"a\": 1}"), QByteArray("\xFF")}) {
        test::write_file(state_path(), bytes);
        EXPECT_EQ(load_state(location()), json::object()) << bytes.toStdString();
    }
}

#ifndef Q_OS_WIN
TEST_F(StateRecord, AStateThatIsNoRegularFileOrTooLargeLoadsAsAnEmptyRecordAtOnce) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"state"_s)));
    const auto make = [&](int kind) {
        // Needed between the kinds, as neither a link nor a FIFO can be made where a file already
        // stands.
        QFile::remove(state_path());
        switch (kind) {
        case 0:
            // /dev/zero never ends, so reading to the end would not return.
            return QFile::link(u"/dev/zero"_s, state_path());
        case 1:
            // Opening a FIFO to read blocks until somebody writes to it, and here nobody does.
            return ::mkfifo(QFile::encodeName(state_path()).constData(), 0600) == 0;
        default:
            // Well-formed JSON, nine bytes over the limit with its key and quotes, so only its
            // size can be the reason to refuse it.
            test::write_file(state_path(),
                             "{\"a\": \"" + QByteArray(STATE_FILE_LIMIT.max_bytes, 'x') + "\"}");
            return true;
        }
    };
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_TRUE(make(kind)) << kind;
        EXPECT_EQ(load_state(location()), json::object()) << kind;
    }
}
#endif

TEST_F(StateRecord, LastPresetKeepsOtherKeysInTheirPlaces) {
    test::write_file(state_path(), "{\"compliance_accepted\": true, \"last_preset\": \"old\", "
                                   "\"compliance_version\": 1}");
    record_last_preset(location(), u"夏天"_s);
    // ordered_json keeps the keys as they stood in the file; plain json would sort them and move
    // last_preset to the end. The name is written as UTF-8 bytes, not as escapes.
    const QByteArray expected = "{\n  \"compliance_accepted\": true,\n  \"last_preset\": "
                                "\"\xE5\xA4\x8F\xE5\xA4\xA9\",\n  \"compliance_version\": 1\n}";
    EXPECT_EQ(test::read_file(state_path()), expected);
    EXPECT_FALSE(QFile::exists(state_path() + u".tmp"_s));
    EXPECT_EQ(load_state(location())["last_preset"], "夏天");
#ifndef Q_OS_WIN
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(state_path()).constData(), &info), 0);
    // 077 masks the rights of the group and of others: mode 0600 gives 0, while 0644 would give
    // 044.
    EXPECT_EQ(info.st_mode & 077, 0U) << "the state is the user's alone";
#endif
}

TEST_F(StateRecord, ASaveThatCannotReplaceTheFileLeavesNothingBehind) {
    // A folder in the state file's place makes the save fail.
    ASSERT_TRUE(QDir().mkpath(state_path() + u"/inside"_s));
    json record = json::object();
    record["last_preset"] = "a";
    // Must return without throwing even though nothing can be saved.
    save_state(location(), record);
    EXPECT_TRUE(QFileInfo(state_path() + u"/inside"_s).isDir());
    // Hidden entries are listed too, so a leftover temporary file would show even if its name
    // began with a dot.
    EXPECT_EQ(QDir(dir.filePath(u"state"_s))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"state.json"_s});
}

} // namespace
