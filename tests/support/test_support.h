#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// A folder that this process may not write into: a read-only folder below `root`, or for root,
// who writes anywhere, a folder of the kernel's /sys. "" when there is none.
QString unwritable_folder(const QTemporaryDir& root);

} // namespace korvel::test
