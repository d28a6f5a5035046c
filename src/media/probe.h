#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvel {

// What ffprobe tells about a video. width and height are both present or both absent.
struct ProbeInfo {
    std::optional<double> duration; // seconds played: the container's end less a later start
    std::optional<int> width;       // the picture as players show it, turned upright
    std::optional<int> height;
    QString codec;               // of the first video stream; "" when unknown
    int rotation_deg = 0;        // how far players turn the stored picture: 0, 90, 180 or 270
    QStringList subtitle_codecs; // of the subtitle tracks, in order
    double first_picture_s = 0;  // when the first picture shows, counted from the file's start
    int audio_streams = 0;
    // The recording-time tags as FFmpeg gives them: the container's creation_time (else the first
    // video stream's), and com.apple.quicktime.creationdate; "" when absent.
    QString creation_time;
    QString apple_creation_date;
    // The first video stream's pixel format as FFmpeg names it ("yuv420p10le"); "" when unknown.
    QString pixel_format = {};
    // Android's com.android.capture.fps (the pictures a second a timelapse or slow-motion clip
    // was recorded at) and the first video stream's frame rate; 0 when untold.
    double capture_fps = 0;
    double frame_rate = 0;
    friend bool operator==(const ProbeInfo&, const ProbeInfo&) = default;
};

// The bits of each sample of a pixel format FFmpeg names ("yuv420p10le" gives 10); 8 for a name
// that is empty or unknown.
int pixel_format_bits(const QString& pixel_format);

// The video encoder and constant-rate factor of every re-encode of a file.
struct EncoderChoice {
    QString encoder;
    int crf = 23;
    friend bool operator==(const EncoderChoice&, const EncoderChoice&) = default;
};

// Duration, picture size, rotation, codec and recording-time tags, read by the FFmpeg libraries
// inside this process (a few milliseconds), or by ffprobe where they are not built in or cannot
// read the file. A duration that the header lacks or that cannot be true (far beyond the
// streams', or for far too few bytes) is measured from the packets. Never fails: what neither can
// tell stays absent.
ProbeInfo probe_media(const QString& ffprobe, const QString& video);

// Probes a video as probe_media does (tests count or slow the probes).
using ProbeFn = std::function<ProbeInfo(const QString& ffprobe, const QString& video)>;

// The same values as probe_json, read in this process; nullopt when the libraries are not built
// in or cannot read the file.
std::optional<ProbeInfo> probe_in_process(const QString& video);

// The tracks of a file this program has just written, for checking it: its codecs, picture size,
// rotation and tags as probe_media gives them, read from the header alone where the container
// lists every track there (Matroska, MP4, MOV), which spares decoding its first pictures. The
// duration is the header's, and may be absent.
ProbeInfo probe_tracks(const QString& ffprobe, const QString& written);

// probe_tracks's reading of the header in this process; nullopt for another container, or when
// the libraries are not built in or cannot read the file.
std::optional<ProbeInfo> probe_header_in_process(const QString& written);

// Duration, picture size, rotation, codec and recording-time tags, from ffprobe (a second run
// lists the packets when the header's duration is doubtful). Never fails: what ffprobe cannot
// tell (missing program, unreadable file, unexpected output) stays absent.
ProbeInfo probe_json(const QString& ffprobe, const QString& video);

// Reads ffprobe's JSON answer (format duration, start time and recording-time tags, and the
// streams with their type, codec, size, rotation and creation_time); a known answer without a
// duration gives 0 seconds.
ProbeInfo parse_probe_answer(const QByteArray& json);

// libx265 at CRF 28 for H.265 sources, libx264 at CRF 23 for everything else.
EncoderChoice choose_encoder_and_crf(const QString& codec);

// Writes the first frame of the video as a PNG image. Throws ProcessError when ffmpeg cannot be
// started or fails. A `stop` that answers true ends ffmpeg early, with ProcessError.
void extract_first_frame(const QString& ffmpeg, const QString& video, const QString& png,
                         const std::function<bool()>& stop = {});

// The reader of ffprobe's duration texts, exposed for testing.
std::optional<double> parse_probe_duration(const QString& text);

} // namespace korvel
