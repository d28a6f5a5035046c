#pragma once

#include <QString>
#include <QStringList>

namespace korvel {

// The program that opens a folder in the file manager: "open" on macOS, "xdg-open" on the
// other Unix systems; empty on Windows, where the shell opens it.
QStringList folder_opener();

// Opens a folder in the system's file manager and waits until the opener ends. Nothing for an
// empty path; every failure (no such folder, no opener) is ignored.
void open_folder(const QString& path, const QStringList& opener = folder_opener());

} // namespace korvel
