#pragma once

#include "media/probe.h"

#include <nlohmann/json_fwd.hpp>

namespace korvel {

// Reads an answer shaped like ffprobe's JSON (see parse_probe_answer); the in-process reading
// builds the same shape so that both give the same values.
ProbeInfo read_probe_answer(const nlohmann::json& answer);

} // namespace korvel
