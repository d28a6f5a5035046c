#pragma once

#include "media/probe.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>

namespace korvel {

// Reads an answer shaped like ffprobe's JSON (see parse_probe_answer); the in-process reading
// builds the same shape so that both give the same values.
ProbeInfo read_probe_answer(const nlohmann::json& answer);

// Whether the container's duration in the answer needs the packets to confirm it: it is missing or
// not positive, far beyond the longest stream's, or, with no stream telling its own, claims a
// length that the file's bytes cannot fill.
bool duration_doubtful(const nlohmann::json& answer, qint64 file_bytes);

// What the packets tell about the played length: the latest end of a timed picture or sound
// packet, or for a stream without times (a raw H.264 stream) the sum of its packets' durations.
class PacketSpan {
public:
    // One picture or sound packet; the texts are seconds as ffprobe writes them ("N/A" unknown).
    void add(int stream, const QString& pts_time, const QString& duration_time);
    // The played length from `file_start` on (the container's start, when after zero).
    std::optional<double> seconds(std::optional<double> file_start) const;

private:
    std::optional<double> latest_end_;
    std::map<int, double> untimed_sums_;
};

// Settles the info's duration with the packets' length: it replaces a missing duration, or one far
// beyond what the packets fill; a file whose length nothing tells gets none.
void settle_duration(ProbeInfo& info, const nlohmann::json& answer,
                     std::optional<double> packets_s);

// The container's start, when it is after zero.
std::optional<double> answer_file_start(const nlohmann::json& answer);

} // namespace korvel
