#pragma once

#include <QString>

namespace korvel {

// A file a Matroska output carries beside its tracks, such as the font that draws the stamp: the
// file to attach, the name players see and its MIME type.
struct FileAttachment {
    QString path;
    QString file_name;
    QString mime_type;
    friend bool operator==(const FileAttachment&, const FileAttachment&) = default;
};

} // namespace korvel
