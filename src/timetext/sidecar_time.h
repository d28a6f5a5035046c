#pragma once

#include <QByteArray>
#include <QString>

namespace korvel {

// What a camera's sidecar file says of its clip's start: the date and time of the clip's first
// frame as a tag the ladder reads like the others ("2024-05-13 08:30:00.123000" in local time
// without a zone, or with its offset), or why it gives none.
struct SidecarStart {
    QString time;    // "" when none was read
    QString problem; // the user's text saying why; "" when a time was read
    friend bool operator==(const SidecarStart&, const SidecarStart&) = default;
};

// A DJI drone's SRT: one subtitle per frame whose text holds the frame's local date and time,
// "2024-05-13 08:30:00.123" (newer models, among FrameCnt, DiffTime and [latitude: ...] fields)
// or "2024.05.13 08:30:00" (older ones). Only the first subtitle is read, so `head` may be the
// file's beginning cut anywhere after it; UTF-8 with or without a byte order mark (UTF-16 with
// one), any line ends. A first subtitle that starts after 0 shows a frame that far into the clip.
SidecarStart dji_srt_start(const QByteArray& head);

// A Sony camera's clip XML (NonRealTimeMeta, "C0001M01.XML" beside "C0001.MP4"): its
// <CreationDate value="2024-05-13T08:30:00+08:00"/>, with its offset or without one (local).
SidecarStart sony_xml_start(const QByteArray& bytes);

} // namespace korvel
