#include "gui/open_folder.h"

#include "media/process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace korvel {

QStringList folder_opener() {
#if defined(Q_OS_WIN)
    return {};
#elif defined(Q_OS_MACOS)
    return {u"open"_s};
#else
    return {u"xdg-open"_s};
#endif
}

void open_folder(const QString& path, const QStringList& opener) {
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    if (opener.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    try {
        // The path is one argument of its own, never read by a shell.
        run_check_call(opener + QStringList{QFileInfo(path).absoluteFilePath()});
    } catch (const std::exception&) {
        // The folder is a courtesy: a missing opener or a failing one changes nothing.
    }
}

} // namespace korvel
