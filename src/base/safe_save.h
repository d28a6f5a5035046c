#pragma once

#include <QByteArray>
#include <QString>

namespace korvel {

// Who may read a file the program saves whole.
enum class SaveAccess {
    Private, // this user only: presets, the state file, the last settings
    Shared,  // as the user's umask leaves new files: reports, pictures the user asked for
};

// The reason a save gives when a link has the file's name.
inline constexpr char16_t SAVE_THROUGH_LINK[] = u"该路径是符号链接，程序不会通过链接写入";

// Writes `bytes` as the whole new content of the file at `path`, through a temporary file in the
// same folder that is renamed over the name: readers see the old file or the new one, never a
// part, and a failed save leaves nothing behind. A symbolic link at the name is refused, never
// followed; a link put there while the file is written, or a folder swapped for a link, is
// replaced or missed, never written through. A file of the name that others may read less keeps
// its narrower permissions. Gives "" on success, else the reason.
QString save_file_whole(const QString& path, const QByteArray& bytes, SaveAccess access);

} // namespace korvel
