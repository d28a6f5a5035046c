/*
 * Shared helpers for the tests: readable Qt values in failure messages, file access, child
 * processes and waiting. run_program is the base for run_cli, and its RunResult starts as a
 * failure that is filled in only when the program ended in time. The folder helpers find out by
 * trying, or by listing what is on disk.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

// GoogleTest finds PrintTo through the namespace of the argument's type, so these overloads must
// stand where Qt declares its classes.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& value, std::ostream* os) {
    *os << '"' << value.toStdString() << '"';
}
void PrintTo(const QByteArray& value, std::ostream* os) {
    *os << "bytes \"" << value.toStdString() << '"';
}
void PrintTo(const QStringList& value, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < value.size(); ++i)
        *os << (i ? ", \"" : "\"") << value[i].toStdString() << '"';
    *os << ']';
}
QT_END_NAMESPACE

namespace korvel::test {

// The ASSERT macros return from this function only, and so need it to be void. After a failure the
// calling test goes on.
void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

RunResult run_program(const QString& program, const QStringList& args,
                      const QStringList& extra_env) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : extra_env) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c".
        const qsizetype eq = entry.indexOf(u'=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.start(program, args);
    RunResult result;
    // A program that does not start, or runs longer than 120 seconds, gives exit code -1 with
    // empty output. QProcess kills a child that still runs when it is destroyed.
    if (!process.waitForStarted(-1) || !process.waitForFinished(120000))
        return result;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

std::map<QString, nlohmann::json> times_rows_by_name(const QByteArray& out) {
    std::map<QString, nlohmann::json> rows;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) {
            // The key is the bare file name, so of two rows with the same name in different
            // folders the later one stays. A line that is not JSON throws.
            const nlohmann::json row = nlohmann::json::parse(line.toStdString());
            rows[QFileInfo(QString::fromStdString(row["file"].get<std::string>())).fileName()] =
                row;
        }
    return rows;
}

RunResult run_cli(const QStringList& args, const QStringList& extra_env) {
    return run_program(QStringLiteral(KORVEL_CLI_PATH), args, extra_env);
}

QString unwritable_folder(const QTemporaryDir& root) {
    const QString locked = QDir(root.path()).filePath(QStringLiteral("read-only"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    for (const QString& folder : {locked, QStringLiteral("/sys/fs")}) {
        QFile probe(QDir(folder).filePath(QStringLiteral("korvel-probe")));
        // Permission bits do not stop root, so only a failed open counts. When the open works, the
        // probe file is removed and the next folder is tried.
        if (QFileInfo(folder).isDir() && !probe.open(QIODevice::WriteOnly))
            return folder;
        probe.remove();
    }
    return {};
}

QStringList temporaries_in(const QString& folder) {
    QStringList names;
    for (const QString& work :
         QDir(folder).entryList({QStringLiteral(".korvel-work-*")}, QDir::Dirs | QDir::Hidden))
        names << QDir(QDir(folder).filePath(work)).entryList(QDir::Files, QDir::Name);
    return names;
}

// The condition is checked before the clock, so one that already holds gives true even with a
// timeout of 0. Events are processed on the calling thread, so call this from the thread whose
// events the condition depends on.
bool wait_for(const std::function<bool()>& condition, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

} // namespace korvel::test
