#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QProcess;

namespace korvel {

// A child that could not be started or that ended with a failure; what() is the user's text.
class ProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Applies the options every child process starts with: on Windows a hidden start-up window and
// CREATE_NO_WINDOW, so that no console flashes up; on Linux the child is killed when the thread
// that started it dies, so that no ffmpeg outlives a killed program. Elsewhere than on Windows,
// an argument that names a descriptor of this process by its path (/proc/self/fd/N or /dev/fd/N,
// as a file made in a work folder is named, or that path as a file: URL) hands that descriptor to
// the child, where the name means the same file; no other descriptor is handed on.
void hidden_spawn_options(QProcess& process, const QStringList& args);

// The descriptors that arguments name as above.
std::vector<int> named_descriptors(const QStringList& args);

// Runs the program (args[0]) with the other elements as its arguments, standard error merged
// into standard output, and returns every byte written. Throws ProcessError when the program
// cannot start or exits with a code other than 0.
QByteArray run_check_output(const QStringList& args);

// Runs the program with its output not captured; throws as run_check_output does.
void run_check_call(const QStringList& args);
// The same, asking `stop` every few milliseconds while the program runs: once it answers true,
// the program is killed and ProcessError thrown.
void run_check_call(const QStringList& args, const std::function<bool()>& stop);

// Splits a byte stream into text lines: LF, CR LF and a lone CR each end a line, undecodable
// UTF-8 becomes U+FFFD, and every complete line ends with a single LF. A CR is delivered at once;
// an LF that follows it in a later chunk is then skipped.
class LineSplitter {
public:
    void feed(const QByteArray& bytes);
    std::optional<QString> next_line(); // a complete line, if one is waiting
    std::optional<QString> finish();    // the unterminated rest at the end of the stream

private:
    QByteArray buffer_;
    qsizetype scan_from_ = 0;
    bool skip_lf_ = false;
};

// A running child whose merged output is read line by line (see LineSplitter). Belongs to the
// thread that started it; destroying it stops a child that still runs and reaps it.
class ChildProcess {
public:
    explicit ChildProcess(const QStringList& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line, each as soon as the child has written it; nullopt once the output is closed.
    // A given `stop` is asked every few milliseconds while the child is silent: once it answers
    // true, nullopt comes at once, the child still running.
    std::optional<QString> read_line(const std::function<bool()>& stop = {});
    // Stops the child: at once on Windows, by SIGTERM elsewhere. Does not wait.
    void terminate();
    // Waits for the end and gives the exit code (-1 when the child crashed or was killed).
    int wait();
    bool running() const;
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> process_;
    LineSplitter splitter_;
    bool eof_ = false;
};

// Starts the program and returns at once.
std::unique_ptr<ChildProcess> run_popen(const QStringList& args);

} // namespace korvel
