#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>

// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& value, std::ostream* os);
void PrintTo(const QByteArray& value, std::ostream* os);
void PrintTo(const QStringList& value, std::ostream* os);
QT_END_NAMESPACE

namespace korvel::test {

// Writes bytes to a file, creating its folders; fails the test on error.
void write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);

// The result of running a program to its end.
struct RunResult {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};
RunResult run_program(const QString& program, const QStringList& args,
                      const QStringList& extra_env = {});
RunResult run_cli(const QStringList& args, const QStringList& extra_env = {});
// The rows of `times --json` (one JSON object a line) by the file name in their "file".
std::map<QString, nlohmann::json> times_rows_by_name(const QByteArray& out);

// A folder that this process may not write into: a read-only folder below `root`, or for root,
// who writes anywhere, a folder of the kernel's /sys. "" when there is none.
QString unwritable_folder(const QTemporaryDir& root);

// The temporary outputs that runs write in `folder`: the files in its work folders, by name.
QStringList temporaries_in(const QString& folder);

// Lets Qt deliver its events and checks the condition every few milliseconds, until it holds (true)
// or the time is up (false).
bool wait_for(const std::function<bool()>& condition, int timeout_ms = 120000);

// A gate that threads wait at until the test opens it.
class Gate {
public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

} // namespace korvel::test
