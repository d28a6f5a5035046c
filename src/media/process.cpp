/*
 * Launches child programs through QProcess, either run to the end in one call or read line by line
 * while they work. All paths go through start(), which throws if the program cannot launch. The
 * one-call functions then wait and let check_exit turn a crash or non-zero code into ProcessError.
 * ChildProcess instead feeds raw chunks to its LineSplitter, hands out lines, and leaves judging
 * the exit code to the caller of wait().
 */
#include "media/process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr int STOP_POLL_MS = 50;
// How long a stopped child may take to close its output before it is killed.
constexpr int STOP_GRACE_MS = 500;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Every child starts here: argument list, never a shell; no console window; standard input
// at end of file, so that a child never reads the user's terminal.
void start(QProcess& process, const QStringList& args, QProcess::ProcessChannelMode mode) {
    if (args.isEmpty())
        throw ProcessError("无法启动程序：参数列表为空");
    // Has to come before process.start(), because the options take effect while the child is being
    // created.
    hidden_spawn_options(process, args);
    process.setProcessChannelMode(mode);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(args.first(), args.mid(1), QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        throw ProcessError(utf8(u"无法启动程序 %1：%2"_s.arg(args.first(), process.errorString())));
    }
}

void check_exit(const QProcess& process, const QStringList& args) {
    // Checked first, since the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        throw ProcessError(utf8(u"程序 %1 异常结束"_s.arg(args.first())));
    if (process.exitCode() != 0)
        throw ProcessError(utf8(u"程序 %1 返回了非零退出码 %2"_s.arg(
            args.first(), QString::number(process.exitCode()))));
}

} // namespace

// For example, "file:/dev/fd/7" yields 7, while "/dev/fd/7/x" yields nothing because the whole
// argument must match. Nine digits at most keep toInt() within an int.
std::vector<int> named_descriptors(const QStringList& args) {
    static const QRegularExpression named(u"^(?:file:)?/(?:proc/self|dev)/fd/([0-9]{1,9})$"_s);
    std::vector<int> descriptors;
    for (const QString& arg : args)
        if (const QRegularExpressionMatch match = named.match(arg); match.hasMatch())
            descriptors.push_back(match.captured(1).toInt());
    return descriptors;
}

QByteArray run_check_output(const QStringList& args) {
    QProcess process;
    start(process, args, QProcess::MergedChannels);
    QByteArray output;
    // Ends when the output closes, which can happen before the process itself ends, hence the
    // separate wait and last read below.
    while (process.waitForReadyRead(-1))
        output += process.readAll();
    process.waitForFinished(-1);
    output += process.readAll();
    check_exit(process, args);
    return output;
}

void run_check_call(const QStringList& args) {
    QProcess process;
    start(process, args, QProcess::ForwardedChannels);
    process.waitForFinished(-1);
    check_exit(process, args);
}

void run_check_call(const QStringList& args, const std::function<bool()>& stop) {
    if (!stop) {
        run_check_call(args);
        return;
    }
    QProcess process;
    start(process, args, QProcess::ForwardedChannels);
    while (!process.waitForFinished(STOP_POLL_MS)) {
        // waitForFinished() also returns false for a process that has already ended, so without
        // this check stop could be asked about a finished child.
        if (process.state() == QProcess::NotRunning)
            break;
        if (stop()) {
            process.kill();
            process.waitForFinished(-1);
            throw ProcessError(utf8(u"程序 %1 已停止"_s.arg(args.first())));
        }
    }
    check_exit(process, args);
}

void LineSplitter::feed(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    // The flag is set only when a CR was the buffer's last byte, so the buffer is empty then.
    // "a\r" followed by "\nb" gives the line "a\n" and leaves "b", not an extra empty line.
    if (skip_lf_ && buffer_.isEmpty()) {
        skip_lf_ = false;
        if (bytes.front() == '\n') {
            buffer_ += bytes.sliced(1);
            return;
        }
    }
    buffer_ += bytes;
}

std::optional<QString> LineSplitter::next_line() {
    // Bytes before scan_from_ are known to hold no line end, so a long line arriving in pieces is
    // not searched again from its start.
    for (qsizetype i = scan_from_; i < buffer_.size(); ++i) {
        const char c = buffer_[i];
        if (c != '\n' && c != '\r')
            continue;
        // Decoding waits for the line end, so a UTF-8 character split between two chunks is whole
        // again here.
        QString line = QString::fromUtf8(buffer_.constData(), i);
        line += u'\n';
        qsizetype consumed = i + 1;
        if (c == '\r') {
            if (consumed < buffer_.size()) {
                if (buffer_[consumed] == '\n')
                    ++consumed;
            } else {
                skip_lf_ = true; // a LF may still follow in the next chunk
            }
        }
        buffer_.remove(0, consumed);
        scan_from_ = 0;
        return line;
    }
    scan_from_ = buffer_.size();
    return std::nullopt;
}

// Gives one line per call, so it must be called until it returns nullopt; the last piece comes
// without an added LF.
std::optional<QString> LineSplitter::finish() {
    if (auto line = next_line())
        return line;
    if (buffer_.isEmpty())
        return std::nullopt;
    QString rest = QString::fromUtf8(buffer_);
    buffer_.clear();
    scan_from_ = 0;
    return rest;
}

ChildProcess::ChildProcess(const QStringList& args) : process_(std::make_unique<QProcess>()) {
    start(*process_, args, QProcess::MergedChannels);
}

ChildProcess::~ChildProcess() {
    if (process_->state() != QProcess::NotRunning) {
        terminate();
        if (!process_->waitForFinished(STOP_GRACE_MS)) {
            process_->kill();
            process_->waitForFinished(-1);
        }
    }
}

std::optional<QString> ChildProcess::read_line(const std::function<bool()>& stop) {
    while (true) {
        if (auto line = splitter_.next_line())
            return line;
        if (eof_)
            return splitter_.finish();
        if (process_->bytesAvailable() > 0) {
            splitter_.feed(process_->readAll());
            continue;
        }
        if (process_->waitForReadyRead(stop ? STOP_POLL_MS : -1))
            continue;
        if (stop && process_->state() != QProcess::NotRunning) {
            // Silent for a while, or its output closed while it still runs.
            if (stop())
                return std::nullopt;
            // Once the output is closed, waitForReadyRead() returns at once; this wait keeps the
            // loop from spinning until the child ends.
            process_->waitForFinished(STOP_POLL_MS);
            continue;
        }
        // The child closed its output (it ended, or was stopped): take what is left.
        process_->waitForFinished(-1);
        // Output that arrived during the wait is still buffered in QProcess and would otherwise be
        // lost.
        splitter_.feed(process_->readAll());
        eof_ = true;
    }
}

bool ChildProcess::running() const {
    return process_->state() != QProcess::NotRunning;
}

qint64 ChildProcess::pid() const {
    return process_->processId();
}

int ChildProcess::wait() {
    process_->waitForFinished(-1);
    if (process_->exitStatus() != QProcess::NormalExit)
        return -1;
    return process_->exitCode();
}

std::unique_ptr<ChildProcess> run_popen(const QStringList& args) {
    return std::make_unique<ChildProcess>(args);
}

} // namespace korvel
