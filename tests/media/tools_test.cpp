/*
 * Checks how the program finds an ffmpeg and ffprobe pair and how it hands file paths to ffmpeg.
 * The table-driven tests run find_ffmpeg on an imagined machine and compare the result with the
 * expected pair. Two further tests let system_tool_search look at a real temporary folder and
 * replace its environment lookup. The last test runs path_argument and path_url over the same
 * paths. A tool that was not located comes back as its bare name.
 */
#include "media/tools.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// A tool search over an imagined machine: these files exist, these variables are set, the
// search path finds these names.
struct Machine {
    Platform platform = Platform::Other;
    QMap<QString, QString> env;
    QStringList roots;
    QSet<QString> files;
    QMap<QString, QString> on_path;

    // Answers the lookups from this object's own maps and sets, so the outcome depends on the row
    // and not on the machine running the tests. The lambdas hold this, which is enough because the
    // search ends before the function returns.
    ToolPair search() const {
        ToolSearch s;
        s.platform = platform;
        s.getenv = [this](const char* name) { return env.value(QString::fromLatin1(name)); };
        s.roots = roots;
        // The match is on the exact text, so a root joined with the wrong separator finds nothing:
        // the Windows rows pass only for paths built with backslashes.
        s.is_file = [this](const QString& path) { return files.contains(path); };
        s.which = [this](const QString& name) { return on_path.value(name); };
        return find_ffmpeg(s);
    }
};

// GoogleTest finds PrintTo through the argument's type and prints the label in place of the raw
// bytes.
struct SearchCase {
    const char* what;
    Machine machine;
    ToolPair expected;
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.what; }
};

class ToolSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(ToolSearchTest, FindsThePair) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(c.machine.search(), c.expected) << c.what;
}

const QStringList linux_roots{u"/opt/korvel"_s, u"/home/u/clips"_s};
const QStringList windows_roots{u"C:\\Program Files\\Korvel"_s, u"D:\\clips"_s};

// The order of precedence is the environment, the places under each root, the search path, then
// the bare names. A non-empty FFMPEG_EXE hides FFMPEG even if its file is missing. The first place
// that holds either tool settles both: with /opt/korvel/ffmpeg/ffmpeg present and no ffprobe
// beside it, the answer is that path and a bare ffprobe, although /opt/korvel/ffmpeg/bin has both.
// A tool from the environment likewise has its partner looked for only in its own folder. The
// search path settles each tool by itself.
INSTANTIATE_TEST_SUITE_P(
    Linux, ToolSearchTest,
    testing::Values(
        SearchCase{"both named in the environment",
                   {Platform::Other,
                    {{u"FFMPEG_EXE"_s, u"/x/ffmpeg"_s}, {u"FFPROBE"_s, u"/y/ffprobe"_s}},
                    linux_roots,
                    {u"/x/ffmpeg"_s, u"/y/ffprobe"_s, u"/opt/korvel/ffmpeg/ffmpeg"_s},
                    {}},
                   {u"/x/ffmpeg"_s, u"/y/ffprobe"_s}},
        SearchCase{"FFMPEG_EXE naming a missing file hides FFMPEG",
                   {Platform::Other,
                    {{u"FFMPEG_EXE"_s, u"/gone/ffmpeg"_s}, {u"FFMPEG"_s, u"/x/ffmpeg"_s}},
                    linux_roots,
                    {u"/x/ffmpeg"_s, u"/home/u/clips/bin/ffmpeg"_s, u"/home/u/clips/bin/ffprobe"_s},
                    {}},
                   {u"/home/u/clips/bin/ffmpeg"_s, u"/home/u/clips/bin/ffprobe"_s}},
        SearchCase{"an empty FFMPEG_EXE lets FFMPEG through",
                   {Platform::Other,
                    {{u"FFMPEG_EXE"_s, QString()}, {u"FFMPEG"_s, u"/x/ffmpeg"_s}},
                    linux_roots,
                    {u"/x/ffmpeg"_s, u"/x/ffprobe"_s},
                    {}},
                   {u"/x/ffmpeg"_s, u"/x/ffprobe"_s}},
        SearchCase{"environment ffmpeg alone: its partner is not searched for elsewhere",
                   {Platform::Other,
                    {{u"FFMPEG"_s, u"/x/ffmpeg"_s}},
                    linux_roots,
                    {u"/x/ffmpeg"_s, u"/opt/korvel/ffmpeg/ffprobe"_s},
                    {{u"ffprobe"_s, u"/usr/bin/ffprobe"_s}}},
                   {u"/x/ffmpeg"_s, u"ffprobe"_s}},
        SearchCase{"environment ffprobe alone, ffmpeg beside it",
                   {Platform::Other,
                    {{u"FFPROBE_EXE"_s, u"/y/ffprobe"_s}},
                    linux_roots,
                    {u"/y/ffprobe"_s, u"/y/ffmpeg"_s},
                    {}},
                   {u"/y/ffmpeg"_s, u"/y/ffprobe"_s}},
        SearchCase{"environment ffprobe alone, nothing beside it",
                   {Platform::Other,
                    {{u"FFPROBE_EXE"_s, u"/y/ffprobe"_s}},
                    linux_roots,
                    {u"/y/ffprobe"_s},
                    {}},
                   {u"ffmpeg"_s, u"/y/ffprobe"_s}},
        SearchCase{"bundle folder of the first root",
                   {Platform::Other,
                    {},
                    linux_roots,
                    {u"/opt/korvel/ffmpeg/ffmpeg"_s, u"/opt/korvel/ffmpeg/ffprobe"_s,
                     u"/home/u/clips/ffmpeg"_s, u"/home/u/clips/ffprobe"_s},
                    {}},
                   {u"/opt/korvel/ffmpeg/ffmpeg"_s, u"/opt/korvel/ffmpeg/ffprobe"_s}},
        SearchCase{"half a pair ends the search although the next place has both",
                   {Platform::Other,
                    {},
                    linux_roots,
                    {u"/opt/korvel/ffmpeg/ffmpeg"_s, u"/opt/korvel/ffmpeg/bin/ffmpeg"_s,
                     u"/opt/korvel/ffmpeg/bin/ffprobe"_s},
                    {}},
                   {u"/opt/korvel/ffmpeg/ffmpeg"_s, u"ffprobe"_s}},
        SearchCase{"ffprobe alone in a root's bin folder",
                   {Platform::Other,
                    {},
                    linux_roots,
                    {u"/opt/korvel/bin/ffprobe"_s},
                    {{u"ffmpeg"_s, u"/usr/bin/ffmpeg"_s}}},
                   {u"ffmpeg"_s, u"/opt/korvel/bin/ffprobe"_s}},
        SearchCase{"the second root after the first holds nothing",
                   {Platform::Other,
                    {},
                    linux_roots,
                    {u"/home/u/clips/ffmpeg"_s, u"/home/u/clips/ffprobe"_s},
                    {}},
                   {u"/home/u/clips/ffmpeg"_s, u"/home/u/clips/ffprobe"_s}},
        SearchCase{"search path finds both",
                   {Platform::Other,
                    {},
                    linux_roots,
                    {},
                    {{u"ffmpeg"_s, u"/usr/bin/ffmpeg"_s}, {u"ffprobe"_s, u"/usr/bin/ffprobe"_s}}},
                   {u"/usr/bin/ffmpeg"_s, u"/usr/bin/ffprobe"_s}},
        SearchCase{"search path finds only ffprobe",
                   {Platform::Other, {}, linux_roots, {}, {{u"ffprobe"_s, u"/usr/bin/ffprobe"_s}}},
                   {u"ffmpeg"_s, u"/usr/bin/ffprobe"_s}},
        SearchCase{"nothing anywhere",
                   {Platform::Other, {}, linux_roots, {}, {}},
                   {u"ffmpeg"_s, u"ffprobe"_s}}));

// In the third row D:\clips\ffmpeg is passed over, while ffprobe.exe in the same folder ends the
// search, so ffmpeg comes back as a bare name. The search path is more lenient: ffmpeg.exe is
// looked up first and then ffmpeg, which lets a hit such as ffmpeg.BAT through.
INSTANTIATE_TEST_SUITE_P(
    Windows, ToolSearchTest,
    testing::Values(SearchCase{"environment ffmpeg with ffprobe.exe beside it",
                               {Platform::Windows,
                                {{u"FFMPEG_EXE"_s, u"E:\\tools\\ffmpeg.exe"_s}},
                                windows_roots,
                                {u"E:\\tools\\ffmpeg.exe"_s, u"E:\\tools\\ffprobe.exe"_s},
                                {}},
                               {u"E:\\tools\\ffmpeg.exe"_s, u"E:\\tools\\ffprobe.exe"_s}},
                    SearchCase{"bundle with a bin folder",
                               {Platform::Windows,
                                {},
                                windows_roots,
                                {u"C:\\Program Files\\Korvel\\ffmpeg\\bin\\ffmpeg.exe"_s,
                                 u"C:\\Program Files\\Korvel\\ffmpeg\\bin\\ffprobe.exe"_s},
                                {}},
                               {u"C:\\Program Files\\Korvel\\ffmpeg\\bin\\ffmpeg.exe"_s,
                                u"C:\\Program Files\\Korvel\\ffmpeg\\bin\\ffprobe.exe"_s}},
                    SearchCase{"names without .exe do not count on Windows",
                               {Platform::Windows,
                                {},
                                windows_roots,
                                {u"D:\\clips\\ffmpeg"_s, u"D:\\clips\\ffprobe.exe"_s},
                                {}},
                               {u"ffmpeg"_s, u"D:\\clips\\ffprobe.exe"_s}},
                    SearchCase{"search path: the plain name is looked up after the .exe name",
                               {Platform::Windows,
                                {},
                                windows_roots,
                                {},
                                {{u"ffmpeg"_s, u"C:\\bin\\ffmpeg.BAT"_s},
                                 {u"ffprobe.exe"_s, u"C:\\bin\\ffprobe.exe"_s}}},
                               {u"C:\\bin\\ffmpeg.BAT"_s, u"C:\\bin\\ffprobe.exe"_s}},
                    SearchCase{"nothing anywhere gives the bare names without .exe",
                               {Platform::Windows, {}, windows_roots, {}, {}},
                               {u"ffmpeg"_s, u"ffprobe"_s}}));

// The roots come out as resources, program folder and current folder, and this order decides which
// copy of the tools is found when there are several.
TEST(ToolSearchRoots, PackagedProgramSearchesItsResourcesFirst) {
    ProgramLocation packaged{true, u"/app/res"_s, u"/app/bin"_s, u"/home/u"_s};
    EXPECT_EQ(tool_search_roots(packaged),
              (QStringList{u"/app/res"_s, u"/app/bin"_s, u"/home/u"_s}));
    ProgramLocation development{false, QString(), u"/src/build/bin"_s, u"/src"_s};
    EXPECT_EQ(tool_search_roots(development), (QStringList{u"/src/build/bin"_s, u"/src"_s}));
    // An empty current folder is left out rather than added as an empty root.
    ProgramLocation no_cwd{false, QString(), u"/src/build/bin"_s, QString()};
    EXPECT_EQ(tool_search_roots(no_cwd), QStringList{u"/src/build/bin"_s});
}

// Uses the real file check of system_tool_search. The folder ffmpeg/ffmpeg has the very path of a
// place searched before ffmpeg/bin; if it counted as a file, the search would end there with a
// bare ffprobe.
TEST(ToolSearchOnDisk, FolderNamedLikeTheToolDoesNotCount) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(u"ffmpeg/ffmpeg"_s)); // a folder, not a program
    test::write_file(root.filePath(u"ffmpeg/bin/ffmpeg"_s), "#!/bin/sh\n");
    test::write_file(root.filePath(u"ffmpeg/bin/ffprobe"_s), "#!/bin/sh\n");
    ProgramLocation location{false, QString(), root.path(), QString()};
    ToolSearch search = system_tool_search(location);
    // The variables of the machine running the test would take precedence over the root, so they
    // are hidden. The real search path may stay, as it is reached only after the roots.
    search.getenv = [](const char*) { return QString(); };
    const ToolPair found = find_ffmpeg(search);
    EXPECT_EQ(found.ffmpeg, root.filePath(u"ffmpeg/bin/ffmpeg"_s));
    EXPECT_EQ(found.ffprobe, root.filePath(u"ffmpeg/bin/ffprobe"_s));
}

// A link to a file passes the file check, and the answer keeps the link's own path instead of the
// path it leads to.
TEST(ToolSearchOnDisk, LinkToTheProgramCounts) {
    QTemporaryDir root;
    test::write_file(root.filePath(u"real/ffmpeg"_s), "x");
    ASSERT_TRUE(QFile::link(root.filePath(u"real/ffmpeg"_s), root.filePath(u"ffmpeg-link"_s)));
    // This root is never created, so nothing under it can answer instead of the variable.
    ToolSearch search = system_tool_search({false, QString(), root.filePath(u"none"_s), QString()});
    // Captures the folder by reference, as the search runs while root is still alive. Wrapping the
    // name in a QByteArray compares its characters and not the pointer.
    search.getenv = [&](const char* name) {
        return QByteArray(name) == "FFMPEG" ? root.filePath(u"ffmpeg-link"_s) : QString();
    };
    EXPECT_EQ(find_ffmpeg(search).ffmpeg, root.filePath(u"ffmpeg-link"_s));
}

// Every path reaches ffmpeg as an absolute file: URL, as it is written whatever it holds: a
// relative one against the current folder, uncleaned, and a descriptor's name kept.
TEST(PathArgument, IsAnAbsoluteFileUrlOfThePathAsWritten) {
    const QString here = QDir::currentPath();
    // The relative rows before the last hold things that ffmpeg or a URL parser could read as more
    // than a name: a leading - starts an option, file: and concat: name protocols, and ?, # and
    // %20 have a meaning in URLs. They must arrive neither escaped nor decoded. The .. in d/../a
    // stays, since dropping it can lead to another file when d is a link.
    const struct {
        QString path;
        QString url;
    } cases[] = {
        {u"/v/a.mp4"_s, u"file:/v/a.mp4"_s},
        {u"/proc/self/fd/7"_s, u"file:/proc/self/fd/7"_s},
        {u"-x.mp4"_s, u"file:"_s + here + u"/-x.mp4"_s},
        {u"file:x.mp4"_s, u"file:"_s + here + u"/file:x.mp4"_s},
        {u"concat:a.mp4|b.mp4"_s, u"file:"_s + here + u"/concat:a.mp4|b.mp4"_s},
        {u"d/../a?b#c%20d.mp4"_s, u"file:"_s + here + u"/d/../a?b#c%20d.mp4"_s},
        {u"片段 📷.mp4"_s, u"file:"_s + here + u"/片段 📷.mp4"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_argument(c.path), c.url);
        // path_url gives the same text as UTF-8 bytes; the last row has characters of three and
        // four bytes, which a Latin-1 conversion would lose.
        EXPECT_EQ(path_url(c.path), c.url.toUtf8());
    }
}

} // namespace
