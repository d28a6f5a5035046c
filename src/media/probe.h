#pragma once

#include <QString>

#include <optional>

namespace korvel {

// What ffprobe tells about a video. width and height are both present or both absent.
struct ProbeInfo {
    std::optional<double> duration; // seconds, of the container
    std::optional<int> width;
    std::optional<int> height;
    friend bool operator==(const ProbeInfo&, const ProbeInfo&) = default;
};

// The video encoder and constant-rate factor of every re-encode of a file.
struct EncoderChoice {
    QString encoder;
    int crf = 23;
    friend bool operator==(const EncoderChoice&, const EncoderChoice&) = default;
};

// Duration and picture size, from two independent ffprobe runs. Never fails: what ffprobe cannot
// tell (missing program, unreadable file, unexpected output) stays absent.
ProbeInfo probe_json(const QString& ffprobe, const QString& video);

// The codec name of the first video stream ("h264", "hevc", ...); "" when ffprobe fails.
QString probe_vcodec(const QString& ffprobe, const QString& video);

// libx265 at CRF 28 for H.265 sources, libx264 at CRF 23 for everything else.
EncoderChoice choose_encoder_and_crf(const QString& codec);

// Writes the first frame of the video as a PNG image. Throws ProcessError when ffmpeg cannot be
// started or fails.
void extract_first_frame(const QString& ffmpeg, const QString& video, const QString& png);

// The readers of ffprobe's answers, exposed for testing.
std::optional<double> parse_probe_duration(const QString& text);
std::optional<std::pair<int, int>> parse_probe_size(const QString& text);

} // namespace korvel
