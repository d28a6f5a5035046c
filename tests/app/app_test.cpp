/*
 * Builds the whole App on an imagined machine and checks what its start-up leaves behind: the
 * title and default settings, the tools it found, the warning about missing tools, and the PATH of
 * the process. The machine is a set of closures in the AppStartup, so the outcome does not depend
 * on what is installed where the tests run. Each test hands it to App with a bare window and
 * recording dialogs, then reads the App's accessors or the dialogs shown. The last test swaps two
 * of the closures so that real files in a temporary folder are found.
 */
#include "app/app.h"
#include "gui/dialogs.h"
#include "gui/input_list_model.h"
#include "gui/preview/preview_session.h"
#include "media/tool_setup.h"

#include "app_fixture.h"
#include "scripted_dialogs.h"
#include "support/test_support.h"

#include <QDir>
#include <QMainWindow>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

using RecordingDialogs = test::ScriptedDialogs;

// A start-up on an imagined machine: these files exist and the search path finds these names.
AppStartup startup_with(bool packaged, QSet<QString> files, QMap<QString, QString> on_path) {
    AppStartup startup;
    // The expected tool paths in the cases below come from these folders, and the search roots are
    // computed from them, so this must be set before the roots.
    startup.location = {packaged, u"/app/res"_s, u"/app"_s, u"/home/u"_s};
    startup.tool_search.platform = Platform::Other;
    // No variable is ever set here, so an FFMPEG or FFPROBE of the real environment cannot decide
    // a result.
    startup.tool_search.getenv = [](const char*) { return QString(); };
    startup.tool_search.roots = tool_search_roots(startup.location);
    // The set and the map are captured by copy because the closures outlive this function's
    // parameters. A name missing from the map gives a null string.
    startup.tool_search.is_file = [files](const QString& p) { return files.contains(p); };
    startup.tool_search.which = [on_path](const QString& n) { return on_path.value(n); };
    // Static, so that the folder still exists after the return; every start-up built here shares
    // it.
    static QTemporaryDir state_dir;
    startup.state = test::state_location_in(state_dir.path());
    return startup;
}

TEST(App, WindowTitleAndSettings) {
    QMainWindow window;
    RecordingDialogs dialogs;
    App app(&window, dialogs, startup_with(false, {}, {}));
    EXPECT_EQ(window.windowTitle(), u"Korvel视频时间戳添加工具-批量版"_s);
    EXPECT_EQ(app.settings().var_time_size.get_int(), 32);
    EXPECT_TRUE(app.inputs().outdir_auto());
    EXPECT_TRUE(app.inputs().entries().isEmpty());
    EXPECT_EQ(app.preview().redraw_debouncer().delay_ms(), 350);
    EXPECT_EQ(app.preview().drag_debouncer().delay_ms(), 33);
}

struct WarningCase {
    const char* what;
    bool packaged;
    QSet<QString> files;
    QMap<QString, QString> on_path;
    ToolPair tools;
    bool warned;
    // GoogleTest finds this by argument-dependent lookup and prints the description of a failing
    // case instead of its raw bytes.
    friend void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.what; }
};

class MissingToolsTest : public testing::TestWithParam<WarningCase> {};

TEST_P(MissingToolsTest, WarnsOnlyThePackagedProgram) {
    const WarningCase& c = GetParam();
    QMainWindow window;
    RecordingDialogs dialogs;
    App app(&window, dialogs, startup_with(c.packaged, c.files, c.on_path));
    EXPECT_EQ(app.tools().ffmpeg, c.tools.ffmpeg) << c.what;
    EXPECT_EQ(app.tools().ffprobe, c.tools.ffprobe) << c.what;
    if (c.warned) {
        // An ASSERT, since the lines below index the first entry.
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.shown[0].kind, u"warning"_s);
        EXPECT_EQ(dialogs.shown[0].title, u"提示"_s);
        // The Linux form; media_tool_setup_test checks the Windows one.
        EXPECT_EQ(dialogs.shown[0].text,
                  u"未检测到 FFmpeg/FFprobe。\n\n本程序使用系统安装的 ffmpeg 与 "
                  "ffprobe，请安装软件包 ffmpeg：\n  sudo apt install ffmpeg\n"_s);
    } else {
        EXPECT_TRUE(dialogs.shown.empty()) << c.what;
    }
}

// A tool found nowhere is expected as its bare name. The first case shows that one missing tool is
// enough for the warning while the found one keeps its path; the last two differ only in the
// packaged flag.
INSTANTIATE_TEST_SUITE_P(
    All, MissingToolsTest,
    testing::Values(
        WarningCase{"packaged, ffmpeg beside the program, ffprobe nowhere",
                    true,
                    {u"/app/ffmpeg/ffmpeg"_s},
                    {},
                    {u"/app/ffmpeg/ffmpeg"_s, u"ffprobe"_s},
                    true},
        WarningCase{"packaged, both on the search path",
                    true,
                    {},
                    {{u"ffmpeg"_s, u"/usr/bin/ffmpeg"_s}, {u"ffprobe"_s, u"/usr/bin/ffprobe"_s}},
                    {u"/usr/bin/ffmpeg"_s, u"/usr/bin/ffprobe"_s},
                    false},
        WarningCase{"packaged, both bundled",
                    true,
                    {u"/app/res/ffmpeg/bin/ffmpeg"_s, u"/app/res/ffmpeg/bin/ffprobe"_s},
                    {},
                    {u"/app/res/ffmpeg/bin/ffmpeg"_s, u"/app/res/ffmpeg/bin/ffprobe"_s},
                    false},
        WarningCase{"packaged, nothing anywhere", true, {}, {}, {u"ffmpeg"_s, u"ffprobe"_s}, true},
        WarningCase{
            "not packaged, nothing anywhere", false, {}, {}, {u"ffmpeg"_s, u"ffprobe"_s}, false}));

TEST(App, ToolFoldersGoFirstOnThePathFfprobeFolderFirst) {
    QTemporaryDir root;
    const QString one = QDir(root.path()).filePath(u"one"_s);
    const QString two = QDir(root.path()).filePath(u"two"_s);
    test::write_file(one + u"/ffmpeg"_s, "x");
    test::write_file(two + u"/ffprobe"_s, "x");
    // A fixed value set before App is built, so the whole resulting PATH can be compared.
    qputenv("PATH", "/usr/bin");
    AppStartup startup = startup_with(false, {}, {});
    startup.tool_search.getenv = [&](const char* name) {
        // Wrapped so that == compares the characters and not two pointers.
        const QByteArray n(name);
        return n == "FFMPEG"    ? one + u"/ffmpeg"_s
               : n == "FFPROBE" ? two + u"/ffprobe"_s
                                : QString();
    };
    // The set given to startup_with is empty and would deny both files, so the real disk is asked.
    startup.tool_search.is_file = [](const QString& p) { return QFileInfo(p).isFile(); };
    QMainWindow window;
    RecordingDialogs dialogs;
    App app(&window, dialogs, startup);
    EXPECT_EQ(app.tools().ffmpeg, one + u"/ffmpeg"_s);
    EXPECT_EQ(app.tools().ffprobe, two + u"/ffprobe"_s);
    EXPECT_EQ(qEnvironmentVariable("PATH"), two + u':' + one + u":/usr/bin"_s);
}

} // namespace
