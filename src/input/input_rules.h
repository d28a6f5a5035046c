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

// Whether name a comes before name b in the order a person reads them, as file managers sort:
// runs of digits by their value, other text without letter case ("clip2" before "Clip10").
bool natural_less(const QString& a, const QString& b);

// The video files named by an addition: files in their given order, folders expanded one level
// in natural name order; missing paths and other files are skipped; repeats (however spelt) are
// dropped.
QStringList normalize_files(const QStringList& paths);

// The automatic output folder for an addition whose first source is `source`: beside a folder
// ("D:/clips" gives "D:/clips_TS"), inside a file's folder ("D:/clips/a.mp4" gives
// "D:/clips/clips_TS"); "output_TS" when that folder has no name (a drive's root). Nothing for an
// empty or missing source.
std::optional<QString> auto_outdir_for_source(const QString& source);

} // namespace korvel
