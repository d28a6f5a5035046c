#pragma once

#include <QString>

namespace korvel {

// The tracks a finished output must hold besides its picture.
struct ExpectedTracks {
    int audio = 0;     // every sound track of the source
    int subtitles = 0; // the stamp's and the source's, for a soft subtitle; none when burned in
};

// Why the file a writer reported as written cannot be the output, as the end of a sentence ("没有
// 写出输出文件"): it is missing, empty, or probes without a picture or with fewer sound or
// subtitle tracks than expected. "" when it is sound.
QString output_problem(const QString& ffprobe, const QString& written,
                       const ExpectedTracks& expected);

} // namespace korvel
