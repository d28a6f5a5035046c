/*
 * Gives tests run as root a second local user and runs code under that identity. The account is
 * looked up or created once per process, under a mutex, and its ids are handed to a forked child
 * that gives up root before running the body. The parent keeps the child's pid until it has been
 * reaped, which finish, kill and the destructor all rely on.
 */
#include "support/other_user.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace korvel::test {

namespace {

constexpr char ACCOUNT[] = "korvel-peer";

std::optional<OtherUser> look_up() {
    const passwd* entry = ::getpwnam(ACCOUNT);
    if (!entry)
        return std::nullopt;
    return OtherUser{entry->pw_uid, entry->pw_gid};
}

// Test programs run side by side, and useradd refuses while another holds its lock: try again.
std::optional<OtherUser> make_account(QString& why) {
    // useradd's exit code is not looked at: the next look_up decides. Twenty rounds pause for
    // about two seconds in total, besides useradd's own time.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (std::optional<OtherUser> user = look_up())
            return user;
        QProcess useradd;
        useradd.setProcessChannelMode(QProcess::MergedChannels);
        useradd.start(u"useradd"_s,
                      {u"--system"_s, u"--no-create-home"_s, u"--user-group"_s, u"--shell"_s,
                       u"/usr/sbin/nologin"_s, QString::fromLatin1(ACCOUNT)});
        if (!useradd.waitForStarted(-1)) {
            why = u"useradd is not available, so no second user can be made"_s;
            return std::nullopt;
        }
        useradd.waitForFinished(-1);
        why = u"useradd failed: "_s + QString::fromLocal8Bit(useradd.readAll()).trimmed();
        QThread::msleep(100);
    }
    // The loop looks before each useradd, so the result of the twentieth run is seen only here.
    return look_up();
}

} // namespace

std::optional<OtherUser> other_user(QString& why) {
    if (::geteuid() != 0) {
        why = u"the tests do not run as root, so they cannot act as a second user"_s;
        return std::nullopt;
    }
    static std::mutex lock;
    static std::optional<OtherUser> user;
    static QString failure;
    const std::lock_guard guard(lock);
    // A failure is remembered like a success, so later calls return at once with the same reason.
    if (!user && failure.isEmpty()) {
        user = make_account(failure);
        // make_account fills the reason even after a useradd that worked, so it is cleared here.
        if (user)
            failure.clear();
        else if (failure.isEmpty())
            failure = u"no second user could be made"_s;
    }
    why = failure;
    return user;
}

void share_folder(const QString& path, const QString& root) {
    // mkpath's mode is cut by the umask, so the chmod after it sets 0777 explicitly.
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0777);
    if (root.isEmpty())
        return;
    const QString top = QDir::cleanPath(root);
    // Climbs from the parent of path to root and only adds bits: 0700 becomes 0711 and 0750
    // becomes 0751.
    for (QString folder = QFileInfo(path).absolutePath();
         folder.startsWith(top) && folder.size() >= top.size();
         folder = QFileInfo(folder).absolutePath()) {
        struct stat info {};
        const QByteArray name = QFile::encodeName(folder);
        if (::stat(name.constData(), &info) == 0)
            ::chmod(name.constData(), (info.st_mode & 07777) | 0711);
        if (folder == top)
            break;
    }
}

// Groups and gid must go before setuid, because both calls need the rights that setuid gives up.
// _exit keeps the child from running the parent's exit handlers.
AsOtherUser::AsOtherUser(const OtherUser& user, const std::function<int()>& body) {
    pid_ = ::fork();
    if (pid_ != 0)
        return;
    // The child: drop every right of root before the body runs.
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
        ::_exit(126);
    ::_exit(body());
}

AsOtherUser::~AsOtherUser() {
    kill();
}

int AsOtherUser::finish() {
    if (pid_ > 0) {
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        // Marks the child as reaped: a second finish returns the stored status, and kill sends no
        // signal to a pid that may be in use again.
        pid_ = -1;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void AsOtherUser::kill() {
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
    finish();
}

int run_as(const OtherUser& user, const std::function<int()>& body) {
    AsOtherUser child(user, body);
    return child.finish();
}

} // namespace korvel::test
