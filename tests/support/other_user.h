#pragma once

#include <QString>

#include <sys/types.h>

#include <functional>
#include <optional>

namespace korvel::test {

// A second local account that a test acts as, for the cases of a folder that others may write
// to. Only root can act as another user: as root the account is made when it is missing.
struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The account, or nullopt with `why` saying why there is none (for GTEST_SKIP).
std::optional<OtherUser> other_user(QString& why);

// Makes `path` a folder that every user may write into, without the sticky bit (a shared folder
// on a NAS or a lab machine), and lets every user through the folders above it up to `root`.
void share_folder(const QString& path, const QString& root = QString());

// A child process that runs `body` as the other user, its exit code body's result. `body` runs
// after fork, so it may use only system calls, no locks and no Qt.
class AsOtherUser {
public:
    AsOtherUser(const OtherUser& user, const std::function<int()>& body);
    // Kills the child if it still runs.
    ~AsOtherUser();
    AsOtherUser(const AsOtherUser&) = delete;
    AsOtherUser& operator=(const AsOtherUser&) = delete;

    // Waits for the end: the exit code, or -1 when it was killed or could not start.
    int finish();
    // Ends the child at once and waits for it.
    void kill();

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Runs `body` as the other user and waits for its result.
int run_as(const OtherUser& user, const std::function<int()>& body);

} // namespace korvel::test
