// Qt's own dialogs as the program opens them: in Chinese once Qt's catalogue is installed, and
// choosers whose columns can be read.
#include "gui/dialogs.h"
#include "gui/qt_chinese.h"

#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace Qt::StringLiterals;

namespace korvel::test {
namespace {

// Answers the next modal dialog of type T with `answer` once it is up.
template <typename T> void when_shown(std::function<void(T*)> answer) {
    // The dialog opens in a call that blocks until it is closed, so this must be armed before that
    // call. The timer then fires inside the dialog's own event loop. qApp owns it, so it outlives
    // this function.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // A modal widget of another type casts to null and is left alone; polling goes on every 20
        // ms until a T is visible.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the answer runs: an answer may spin the event loop itself, as the
        // Chooser's does with qWaitFor, and a live timer would then answer the same dialog again.
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start(20);
}

TEST(QtChinese, TheYesNoBoxSpeaksChinese) {
    if (!install_qt_chinese(*qApp, qt_translation_folders(QCoreApplication::applicationDirPath())))
        GTEST_SKIP() << "Qt's Chinese catalogue is not installed (qt6-translations-l10n)";
    std::vector<std::string> texts;
    when_shown<QMessageBox>([&](QMessageBox* box) {
        for (const QAbstractButton* button : box->buttons())
            texts.push_back(button->text().toStdString());
        box->button(QMessageBox::No)->click();
    });
    MessageBoxDialogs dialogs;
    EXPECT_FALSE(dialogs.ask_yes_no(nullptr, u"确认"_s, u"确定要取消处理吗？"_s));
    // Only the start of each text is compared, since a translated button can carry a mnemonic
    // after the word, such as "(&Y)".
    EXPECT_THAT(
        texts, testing::UnorderedElementsAre(testing::StartsWith("是"), testing::StartsWith("否")));
}

TEST(QtChinese, AFolderWithoutAReadableCatalogueIsPassedOver) {
    QTemporaryDir empty;
    QTemporaryDir damaged;
    write_file(damaged.filePath(u"qtbase_zh_CN.qm"_s), QByteArray(64, 'x'));
    // Counting the application's children before and after shows whether a failed load left an
    // object parented to it.
    const int before = static_cast<int>(qApp->findChildren<QObject*>().size());
    EXPECT_FALSE(install_qt_chinese(*qApp, {empty.path(), damaged.path()}));
    EXPECT_EQ(qApp->findChildren<QObject*>().size(), before) << "no translator left behind";
}

// A chooser over a folder of mixed videos, answered by choosing `chosen` once every row's
// size, type and date are read; gives what the chooser's columns cut short.
class Chooser : public testing::Test {
protected:
    QTemporaryDir folder;
    // Holds cell texts wider than their column and also notes on why the view could not be
    // checked, so comparing it with an empty list covers both.
    QStringList cut_short;
    QSize size;

    // Initialised when the fixture is constructed, before SetUp replaces the font; TearDown puts
    // it back for later tests.
    QFont font_before = QApplication::font();

    void SetUp() override {
        // The program's font on Linux, where it is installed.
        QApplication::setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
        QDir(folder.path()).mkpath(u"子文件夹"_s);
        QFile big(folder.filePath(u"2024-05-13 行车记录 前摄像头 第一段.mp4"_s));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(18LL * 1024 * 1024 + 123456)); // sparse: 18.1 MiB
        big.close();
        write_file(folder.filePath(u"b.mkv"_s), QByteArray(3000, 'x'));
        write_file(folder.filePath(u"c.avi"_s), QByteArray(1200000, 'x'));
    }

    void TearDown() override { QApplication::setFont(font_before); }

    // `chosen` is captured by value because the answer runs after this function has returned.
    void answer_with(const QString& chosen) {
        when_shown<QFileDialog>([this, chosen](QFileDialog* dialog) {
            size = dialog->size();
            dialog->setDirectory(folder.path());
            auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
            if (view) {
                // The model reads the folder and then each file's facts in the background.
                const bool read = QTest::qWaitFor(
                    [&] {
                        // Asked afresh on each poll, because rows arrive while the wait runs.
                        const QModelIndex root = view->rootIndex();
                        const int rows = view->model()->rowCount(root);
                        for (int row = 0; row < rows; ++row)
                            if (view->model()->index(row, 2, root).data().toString().isEmpty())
                                return false;
                        // With no rows yet the loop above checks nothing, so an empty view must
                        // count as unread.
                        return rows >= 1;
                    },
                    5000);
                if (!read)
                    cut_short << u"the folder was not read"_s;
                QTest::qWait(200);
                note_cut_short(*view);
            } else {
                cut_short << u"no detail view"_s;
            }
            dialog->selectFile(chosen);
            // Typed and confirmed, as a person does it.
            auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttonBox"_s);
            if (!name || !buttons) {
                // Without the name field or the button, rejecting still closes the dialog;
                // otherwise the blocking call in the test would not return.
                dialog->reject();
                return;
            }
            // The bare name is enough, as the dialog was set to this folder above.
            name->setText(QFileInfo(chosen).fileName());
            buttons->button(QDialogButtonBox::Open)->click();
        });
    }

    void note_cut_short(const QTreeView& view) {
        const QFontMetrics metrics = view.fontMetrics();
        // An item view keeps the style's focus margin plus one pixel on both sides of a text: a
        // margin of 2 gives 2 * (2 + 1) = 6 pixels.
        const int margins =
            2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
        const QModelIndex root = view.rootIndex();
        for (int row = 0; row < view.model()->rowCount(root); ++row)
            for (int column = 1; column < view.header()->count(); ++column) {
                const QString text = view.model()->index(row, column, root).data().toString();
                if (metrics.horizontalAdvance(text) + margins > view.header()->sectionSize(column))
                    cut_short << text;
            }
    }
};

TEST_F(Chooser, FilesChooserShowsWholeSizesTypesAndDatesAndGivesTheChoice) {
    const QString video = folder.filePath(u"2024-05-13 行车记录 前摄像头 第一段.mp4"_s);
    answer_with(video);
    MessageBoxDialogs dialogs;
    const QStringList picked = dialogs.pick_files(
        nullptr, u"添加视频文件"_s,
        {{u"Video"_s, {u"*.mp4"_s, u"*.mkv"_s, u"*.avi"_s}}, {u"All"_s, {u"*"_s}}});
    EXPECT_EQ(picked, QStringList{video});
    EXPECT_EQ(cut_short, QStringList());
    const QSize screen = QApplication::primaryScreen()->availableSize();
    // A small screen lowers the bound: 1366 pixels wide asks for 800, but 900 wide asks for 720.
    EXPECT_GE(size.width(), std::min(800, screen.width() * 8 / 10)) << "room for the names";
    EXPECT_GE(size.height(), std::min(500, screen.height() * 8 / 10));
}

TEST_F(Chooser, FolderChooserGivesTheFolder) {
    const QString sub = folder.filePath(u"子文件夹"_s);
    answer_with(sub);
    MessageBoxDialogs dialogs;
    EXPECT_EQ(dialogs.pick_folder(nullptr, u"添加视频文件夹"_s), sub);
    EXPECT_EQ(cut_short, QStringList());
}

} // namespace
} // namespace korvel::test
