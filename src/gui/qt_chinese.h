#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace korvel {

// The folders that may hold Qt's own catalogues: "translations" beside the program, where
// windeployqt puts them in a Windows bundle, then Qt's own translations folder.
QStringList qt_translation_folders(const QString& program_dir);

// Gives Qt's standard dialogs and buttons (the file choosers, OK/Yes/No) their Chinese texts,
// from the first of the folders that holds Qt's Chinese catalogue. False when none does: those
// texts then stay English.
bool install_qt_chinese(QCoreApplication& application, const QStringList& folders);

} // namespace korvel
