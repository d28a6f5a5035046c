/*
 * Checks the warning text for a pair of ffmpeg and ffprobe paths against imagined machines. Each
 * case supplies the pair, the files that exist and the names the search path knows, and the test
 * body turns these into the callbacks of a ToolSearch before it calls missing_tools_warning. An
 * empty expected text stands for a machine on which both tools are usable.
 */
#include "media/tool_setup.h"

#include "support/test_support.h"

#include <QMap>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// The comparison covers the whole text, so any change to its wording or line breaks has to be made
// here too. The macOS case expects this same text.
const QString windows_text =
    u"未检测到内置 FFmpeg/FFprobe。\n\n如果你运行的是【打包后的批量版】，请用新的打包脚本把 "
    "ffmpeg.exe 与 ffprobe.exe 一并打包进去。\n推荐放置结构：\n  "
    ".\\ffmpeg\\bin\\ffmpeg.exe\n  .\\ffmpeg\\bin\\ffprobe.exe\n"_s;
const QString linux_text = u"未检测到 FFmpeg/FFprobe。\n\n本程序使用系统安装的 ffmpeg 与 "
                           "ffprobe，请安装软件包 ffmpeg：\n  sudo apt install ffmpeg\n"_s;

struct WarningCase {
    const char* what;
    Platform platform;
    ToolPair tools;
    // A path in tools counts as present only if it is listed here; a bare name has to be resolved
    // through on_path.
    QSet<QString> files;
    QMap<QString, QString> on_path;
    QString warning;
    friend void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.what; }
};

class MissingToolsWarningTest : public testing::TestWithParam<WarningCase> {};

TEST_P(MissingToolsWarningTest, NamesWhatToInstallForThePlatform) {
    const WarningCase& c = GetParam();
    ToolSearch search;
    search.platform = c.platform;
    // Reads every variable as unset, so the environment of the machine running the tests can't
    // decide a case.
    search.getenv = [](const char*) { return QString(); };
    search.is_file = [&](const QString& path) { return c.files.contains(path); };
    // QMap::value gives a null QString for an unknown name, which serves as the answer for not
    // found.
    search.which = [&](const QString& name) { return c.on_path.value(name); };
    EXPECT_EQ(missing_tools_warning(c.tools, search), c.warning) << c.what;
}

// One missing tool gives the same text as two. In the Windows search path case the pair holds
// plain ffmpeg while on_path knows only ffmpeg.exe, so the empty result shows that the lookup
// tries the name with .exe.
INSTANTIATE_TEST_SUITE_P(
    All, MissingToolsWarningTest,
    testing::Values(
        WarningCase{"Linux, both from the ffmpeg package",
                    Platform::Other,
                    {u"/usr/bin/ffmpeg"_s, u"/usr/bin/ffprobe"_s},
                    {u"/usr/bin/ffmpeg"_s, u"/usr/bin/ffprobe"_s},
                    {},
                    QString()},
        WarningCase{"Linux, ffprobe missing",
                    Platform::Other,
                    {u"/usr/bin/ffmpeg"_s, u"ffprobe"_s},
                    {u"/usr/bin/ffmpeg"_s},
                    {},
                    linux_text},
        WarningCase{
            "Linux, nothing", Platform::Other, {u"ffmpeg"_s, u"ffprobe"_s}, {}, {}, linux_text},
        WarningCase{"Windows, both bundled",
                    Platform::Windows,
                    {u"C:\\K\\ffmpeg\\bin\\ffmpeg.exe"_s, u"C:\\K\\ffmpeg\\bin\\ffprobe.exe"_s},
                    {u"C:\\K\\ffmpeg\\bin\\ffmpeg.exe"_s, u"C:\\K\\ffmpeg\\bin\\ffprobe.exe"_s},
                    {},
                    QString()},
        WarningCase{"Windows, both on the search path with .exe",
                    Platform::Windows,
                    {u"ffmpeg"_s, u"ffprobe"_s},
                    {},
                    {{u"ffmpeg.exe"_s, u"C:\\bin\\ffmpeg.exe"_s},
                     {u"ffprobe.exe"_s, u"C:\\bin\\ffprobe.exe"_s}},
                    QString()},
        WarningCase{"Windows, ffmpeg missing",
                    Platform::Windows,
                    {u"ffmpeg"_s, u"C:\\K\\ffprobe.exe"_s},
                    {u"C:\\K\\ffprobe.exe"_s},
                    {},
                    windows_text},
        WarningCase{"macOS keeps the bundle text",
                    Platform::MacOS,
                    {u"ffmpeg"_s, u"ffprobe"_s},
                    {},
                    {},
                    windows_text}));

} // namespace
