#include "batch/batch_fixture.h"

#include "support/media_clips.h"
#include "support/other_user.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using korvel::test::run_cli;

namespace {

// Runs into folders that another local user may write to, as on a NAS or a lab machine: she
// must not be able to send what the run writes elsewhere, nor to be handed the outputs.
class SharedFolder : public testing::Test {
protected:
    QTemporaryDir root;
    korvel::test::OtherUser other;

    void SetUp() override {
        QString why;
        const std::optional<korvel::test::OtherUser> user = korvel::test::other_user(why);
        if (!user)
            GTEST_SKIP() << "needs a second local user: " << why.toStdString();
        other = *user;
    }

    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }
    QString clip(const QString& relative, double seconds = 1) {
        const QString path = at(relative);
        EXPECT_EQ(korvel::test::make_blue_clip(path, seconds, true, {u"-c:v"_s, u"libx264"_s}),
                  QString());
        return path;
    }
    // A folder that everybody may write into, without the sticky bit.
    QString shared(const QString& relative) {
        korvel::test::share_folder(at(relative), root.path());
        return at(relative);
    }
    // Makes the folder as the other user, writable by everybody when `open`.
    void make_as_other(const QString& path, bool open) {
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(korvel::test::run_as(other,
                                       [&] {
                                           if (::mkdir(name.constData(), 0755) != 0)
                                               return 1;
                                           return open ? ::chmod(name.constData(), 0777) : 0;
                                       }),
                  0);
    }
    QStringList names_in(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// She puts a link where the default output folder will be: the run refuses it, and goes there
// only when told to.
TEST_F(SharedFolder, ALinkPlantedAsTheDefaultOutputFolderIsRefused) {
    shared(u"share"_s);
    shared(u"share/cam"_s);
    clip(u"share/cam/a.mp4"_s);
    const QString hers = at(u"share/hers"_s);
    make_as_other(hers, false);
    const QByteArray target = QFile::encodeName(hers);
    const QByteArray link = QFile::encodeName(at(u"share/cam_TS"_s));
    ASSERT_EQ(korvel::test::run_as(other, [&] { return ::symlink(target, link); }), 0);

    const auto refused = run_cli({u"run"_s, at(u"share/cam"_s)});
    EXPECT_EQ(refused.exit_code, 2);
    const QString said = QString::fromUtf8(refused.err);
    EXPECT_TRUE(said.contains(u"不宜使用：它是一个指向其他位置的链接"_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"--set output_folder_shared=1"_s)) << said.toStdString();
    EXPECT_EQ(names_in(hers), QStringList());

    const auto accepted =
        run_cli({u"run"_s, u"--set"_s, u"output_folder_shared=1"_s, at(u"share/cam"_s)});
    EXPECT_EQ(accepted.exit_code, 0) << accepted.err.toStdString();
    EXPECT_EQ(names_in(hers), QStringList{u"a.mp4"_s});
}

// A folder of hers is refused, even one that everybody may write into; a folder of root's that
// everybody may write into is used: the run's temporaries are safe there.
TEST_F(SharedFolder, AnotherUsersOutputFolderIsRefusedASharedOneOfRootsIsUsed) {
    const QString src = clip(u"src/a.mp4"_s);
    shared(u"share"_s);
    const QString hers = at(u"share/hers"_s);
    make_as_other(hers, true);
    const auto refused = run_cli({u"run"_s, u"-o"_s, hers, src});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_THAT(refused.err.toStdString(),
                testing::HasSubstr(
                    "它属于另一个用户（korvel-peer），写入其中的文件可能被其读取、移走或替换"));
    EXPECT_EQ(names_in(hers), QStringList());

    const QString common = shared(u"share/common"_s);
    const auto used = run_cli({u"run"_s, u"-o"_s, common, src});
    EXPECT_EQ(used.exit_code, 0) << used.err.toStdString();
    EXPECT_EQ(names_in(common), QStringList{u"a.mp4"_s});
}

// What she does in the shared folder while the run writes: the moment a name appears she acts,
// as a program watching the folder would. A lock beside a temporary (as older versions wrote
// them) gets a link to the victim under the temporary's name; a work folder is moved away and a
// link to her own folder put in its place, where every output's name links to the victim.
int plant_links(const char* folder, const char* hers, const char* victim, const char* tally) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder, IN_CREATE | IN_MOVED_TO) < 0)
        return 1;
    alignas(inotify_event) char events[8192];
    while (true) {
        const ssize_t got = ::read(watch, events, sizeof events);
        if (got <= 0)
            return 2;
        for (const char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            const std::size_t length = event->len ? std::strlen(event->name) : 0;
            if (length == 0)
                continue;
            char path[4096];
            char moved[4200];
            std::snprintf(path, sizeof path, "%s/%s", folder, event->name);
            bool acted = false;
            if (length > 5 && std::strcmp(event->name + length - 5, ".lock") == 0) {
                // After the writer's own look at the name, before its encoder opens it.
                ::usleep(2000);
                path[std::strlen(path) - 5] = 0;
                acted = ::symlink(victim, path) == 0;
            } else if (std::strncmp(event->name, ".korvel-work-", 13) == 0 && length == 19) {
                // At once: a mux in the program's own process is done within milliseconds.
                std::snprintf(moved, sizeof moved, "%s-moved", path);
                acted = ::rename(path, moved) == 0 && ::symlink(hers, path) == 0;
            }
            if (acted) {
                const int fd = ::open(tally, O_WRONLY | O_APPEND | O_CREAT, 0644);
                if (fd >= 0) {
                    (void)!::write(fd, "x", 1);
                    ::close(fd);
                }
            }
        }
    }
}

struct RaceCase {
    const char* what;
    QStringList settings;
    QStringList env;
    QString extension;
    friend void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.what; }
};

class PlantedLinks : public SharedFolder, public testing::WithParamInterface<RaceCase> {};

TEST_P(PlantedLinks, NeverRedirectWhatTheRunWrites) {
    const RaceCase& c = GetParam();
    const QString victim = at(u"private/victim.txt"_s);
    korvel::test::write_file(victim, "root's own file");
    QStringList sources;
    for (const QString& name : {u"1.mp4"_s, u"2.mp4"_s, u"3.mp4"_s})
        sources << clip(u"src/"_s + name);
    shared(u"share"_s);
    const QString out = shared(u"share/out"_s);
    const QString hers = at(u"share/hers"_s);
    make_as_other(hers, false);
    const QByteArray victim_name = QFile::encodeName(victim);
    const QByteArray hers_name = QFile::encodeName(hers);
    const QByteArray out_name = QFile::encodeName(out);
    const QByteArray tally = QFile::encodeName(hers + u"/tally"_s);
    ASSERT_EQ(korvel::test::run_as(other,
                                   [&] {
                                       for (const char* name : {"1", "2", "3"}) {
                                           char link[4096];
                                           std::snprintf(link, sizeof link, "%s/%s.%s",
                                                         hers_name.constData(), name,
                                                         c.extension.toLatin1().constData());
                                           if (::symlink(victim_name.constData(), link) != 0)
                                               return 1;
                                       }
                                       return 0;
                                   }),
              0);

    korvel::test::AsOtherUser attacker(other, [&] {
        return plant_links(out_name.constData(), hers_name.constData(), victim_name.constData(),
                           tally.constData());
    });
    ::usleep(100000); // her watch is set
    QStringList args{u"run"_s, u"--set"_s, u"parallel=1"_s, u"-o"_s, out};
    for (const QString& setting : c.settings)
        args << u"--set"_s << setting;
    const auto result = run_cli(args + sources, c.env);
    attacker.kill();

    EXPECT_EQ(korvel::test::read_file(victim), QByteArray("root's own file"));
    EXPECT_GT(QFileInfo(hers + u"/tally"_s).size(), 0) << "she never got to act";
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    for (const QString& name : {u"1"_s, u"2"_s, u"3"_s}) {
        const QString output = out + u'/' + name + u'.' + c.extension;
        EXPECT_FALSE(QFileInfo(output).isSymLink()) << output.toStdString();
        EXPECT_THAT(korvel::test::probe_entries(output, u"stream=codec_type"_s).toStdString(),
                    testing::StartsWith("video\naudio"))
            << output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, PlantedLinks,
    testing::Values(RaceCase{"burned in by ffmpeg", {u"output_mode=burn"_s}, {}, u"mp4"_s},
                    RaceCase{"muxed in this process", {u"output_mode=soft"_s}, {}, u"mkv"_s},
                    RaceCase{"muxed by ffmpeg",
                             {u"output_mode=soft"_s},
                             {u"KORVEL_IN_PROCESS_MUX=0"_s},
                             u"mkv"_s}));

} // namespace
