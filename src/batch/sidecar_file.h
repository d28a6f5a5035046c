#pragma once

#include <QString>
#include <QStringList>

namespace korvel {

// The names a camera's sidecar of `video` may have beside it, most likely first: DJI's
// "NAME.SRT", Sony's "NAMEM01.XML", each in the letter cases a memory card read on another
// system gives ("name.srt", "NAMEm01.xml", ...). The name's bytes are kept.
QStringList sidecar_candidates(const QString& video);

// What the sidecar beside a video says of its start.
struct SidecarFacts {
    QString shown;   // the sidecar's file name as shown; "" when there is none
    QString time;    // the start it gives as a date-time tag; "" for none
    QString problem; // why it gives none: unreadable, not a regular file, not the camera's form
};

// Finds and reads the sidecar of `video` (as listed, its bytes kept). Only a regular file is
// read, and of a DJI SRT only its beginning; a sidecar that cannot be read gives a problem, never
// an error.
SidecarFacts read_sidecar(const QString& video);

} // namespace korvel
