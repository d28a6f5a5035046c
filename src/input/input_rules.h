#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace korvel {

// The extensions accepted as video inputs, lower case with the dot.
inline const QStringList VIDEO_EXTS{QStringLiteral(".avi"), QStringLiteral(".mkv"),
                                    QStringLiteral(".mov"), QStringLiteral(".mp4")};

bool is_video_name(const QString& path);

// A folder of an addition that cannot be listed: the whole addition is dropped.
class FolderListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The video files named by an addition: files as they are, folders expanded one level in the
// order the file system lists them; missing paths and other files are skipped; repeats dropped.
QStringList normalize_files(const QStringList& paths);

// The automatic output folder for an addition whose first source is `source`: beside a folder
// ("D:/clips" gives "D:/clips_TS"), inside a file's folder ("D:/clips/a.mp4" gives
// "D:/clips/clips_TS"); "output_TS" when that folder has no name (a drive's root). Nothing for an
// empty or missing source.
std::optional<QString> auto_outdir_for_source(const QString& source);

} // namespace korvel
