#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace korvel {

// The extensions accepted as video inputs, lower case with the dot: the four common containers
// and the camcorders' (AVCHD's MPEG transport streams, DV). A burned output of a camcorder's file
// is an MP4.
inline const QStringList VIDEO_EXTS{
    QStringLiteral(".avi"), QStringLiteral(".dv"),  QStringLiteral(".m2ts"), QStringLiteral(".mkv"),
    QStringLiteral(".mov"), QStringLiteral(".mp4"), QStringLiteral(".mts")};

// The chooser's pattern for each of them: "*.avi", ...
QStringList video_name_patterns();

bool is_video_name(const QString& path);

// A folder of an addition that cannot be listed: the whole addition is dropped.
class FolderListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether name a comes before name b in the order a person reads them, as file managers sort:
// runs of digits by their value, other text without letter case ("clip2" before "Clip10").
bool natural_less(const QString& a, const QString& b);

// What an addition names: the video files, in their given order with folders expanded one level
// in natural name order and repeats (however spelt, or of the files `listed` already) dropped;
// and every input that will not be processed, as a line that names it and says why. Inside a
// folder, only entries with a video's name count as inputs. Names keep their bytes (see
// file_names.h). Throws FolderListError for a folder that cannot be listed.
struct CollectedInputs {
    QStringList files;
    QStringList skipped;
};

CollectedInputs collect_inputs(const QStringList& paths, const QStringList& listed = {});

// The video files of collect_inputs.
QStringList normalize_files(const QStringList& paths);

// The automatic output folder for an addition whose first source is `source`: beside a folder
// ("D:/clips" gives "D:/clips_TS"), inside a file's folder ("D:/clips/a.mp4" gives
// "D:/clips/clips_TS"); "output_TS" when that folder has no name (a drive's root). Nothing for an
// empty or missing source, or when the folder's name would not be UTF-8.
std::optional<QString> auto_outdir_for_source(const QString& source);

} // namespace korvel
