/*
 * Runs open_folder with a small shell script in place of a file manager and reads back what the
 * script logged. Each test gets its own temporary directory, so a log file there proves a launch
 * and its absence proves none.
 */
#include "gui/open_folder.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

// A stand-in file manager that writes down each argument it gets on a line of its own.
class OpenFolder : public testing::Test {
protected:
    // Declared first, since the two paths below are built from it.
    QTemporaryDir root;
    QString log = root.filePath(u"opened.txt"_s);
    QString opener = root.filePath(u"fake-open"_s);

    void SetUp() override {
        test::write_file(opener,
                         "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname "
                         "\"$0\")/opened.txt\"; done\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString opened() const { return QString::fromUtf8(test::read_file(log)); }
};

TEST_F(OpenFolder, HandsTheFolderToTheOpenerAsOneArgument) {
    // A split at the spaces would log several lines, and a shell would expand the $(...).
    const QString folder = root.filePath(u"-输出 $(echo no); 'x'"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    open_folder(folder, {opener});
    EXPECT_EQ(opened(), folder + u'\n');
}

TEST_F(OpenFolder, NothingForAnEmptyOrMissingFolder) {
    open_folder(QString(), {opener});
    open_folder(root.filePath(u"gone"_s), {opener});
    EXPECT_FALSE(QFile::exists(log));
}

TEST_F(OpenFolder, AMissingOrFailingOpenerIsIgnored) {
    EXPECT_NO_THROW(open_folder(root.path(), {root.filePath(u"no-such-program"_s)}));
    // This one starts, but exits with a non-zero status.
    EXPECT_NO_THROW(open_folder(root.path(), {u"false"_s}));
}

} // namespace
