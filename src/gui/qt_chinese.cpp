#include "gui/qt_chinese.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace korvel {

QStringList qt_translation_folders(const QString& program_dir) {
    QStringList folders{QDir(program_dir).filePath(u"translations"_s),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    folders.removeDuplicates();
    return folders;
}

bool install_qt_chinese(QCoreApplication& application, const QStringList& folders) {
    // The interface is Chinese whatever the system's language, so the catalogue is named, not
    // chosen by the locale.
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&application);
        if (translator->load(u"qtbase_zh_CN"_s, folder) &&
            QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}

} // namespace korvel
