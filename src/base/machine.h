#pragma once

#include <QtGlobal>

namespace korvel {

// What the machine offers the files of a run.
struct MachineResources {
    qint64 memory_bytes = 0; // the physical memory; 0 when the system does not tell
    int cores = 1;           // the processor threads the encoders spread over
};

// This machine's, as the system tells them.
MachineResources system_machine_resources();

} // namespace korvel
