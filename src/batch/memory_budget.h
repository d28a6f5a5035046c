#pragma once

#include "base/machine.h"
#include "batch/progress.h"
#include "media/probe.h"

#include <QString>

#include <condition_variable>
#include <list>
#include <mutex>

namespace korvel {

// The memory one file takes while it is stamped, from its picture, before it starts. A burn-in's
// ffmpeg holds frames by the dozen (x264's 40 frames of lookahead, its B-frames and references,
// a frame for each of its 1.5 threads a core, the decoder's and the ass filter's); a soft subtitle
// copies packets, but the stream's first pictures are decoded to read it. A picture of more than
// 8 bits a sample takes twice the bytes. Fitted, with room, to these maximum resident sets
// (/usr/bin/time, 60-frame clips, ffmpeg 5.1, 15 cores), the estimate in brackets:
//   burn-in, libx264 at its own thread count: 1280x720 0.47 GB (0.50), 1920x1080 0.96 GB (1.00),
//     3840x2160 3.24 GB (3.72), 5760x3240 7.08 GB (8.24); 1920x1080 at 6 and 12 threads 0.64
//     and 0.77 GB (0.64, 0.77); 1920x1080 at 10 bits 1.52 GB (1.91)
//   burn-in, libx265: 1920x1080 0.62 GB (0.71), 3840x2160 2.04 GB (2.10), 5760x3240 4.38 GB
//     (4.42), 8000x8000 14.5 GB (14.6); 3840x2160 at 10 bits 3.19 GB (3.95)
//   soft subtitle, muxed in this process: 1920x1080 66 MB (72), 3840x2160 96 MB (96),
//     5760x3240 125 MB (135), 8000x8000 267 MB (308)
// A picture of unknown size counts as 1920x1080, as its subtitle does.
qint64 file_memory_bytes(const ProbeInfo& info, bool burning, int cores);

// The memory one file may take: `share_percent` of the machine's. Without a known machine
// memory, no bound.
qint64 memory_share_bytes(const MachineResources& machine, int share_percent);

// The memory the files under way may take together: three quarters of the machine's (the rest
// is the system's and other programs'), or the share of one file where that is more. Without a
// known machine memory, no bound.
qint64 memory_together_bytes(const MachineResources& machine, int share_percent);

// The refusal of a file that alone would need more than the share, for the user.
QString memory_refusal(const QString& name, const ProbeInfo& info, qint64 needed_bytes,
                       const MachineResources& machine, int share_percent);

// "1.5 GB", "640 MB".
QString memory_text(qint64 bytes);

// The memory of a run's share not taken yet. Files take theirs in the order they ask, so none
// waits behind a later one, and a file that asks for the whole share or more runs once nothing
// else does: every file runs in the end.
class MemoryBudget {
public:
    explicit MemoryBudget(qint64 limit_bytes) : limit_(limit_bytes) {}
    qint64 limit() const { return limit_; }

    // Waits until `bytes` fit beside what the files under way hold, then takes them. False when
    // `stop` came first.
    bool take(qint64 bytes, const Flag& stop);
    void give_back(qint64 bytes);
    // How many files wait for their share.
    int waiting() const;

private:
    struct Waiter {
        qint64 bytes;
    };
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::list<Waiter*> waiting_;
    const qint64 limit_;
    qint64 used_ = 0;
};

// The memory a file holds while it runs; given back when the lease goes.
class MemoryLease {
public:
    MemoryLease() = default;
    ~MemoryLease() { release(); }
    MemoryLease(const MemoryLease&) = delete;
    MemoryLease& operator=(const MemoryLease&) = delete;

    // Gives back what is held first, so that no file holds memory while it waits for more (two
    // files waiting for each other). False when `stop` came first; nothing is held then.
    bool take(MemoryBudget& budget, qint64 bytes, const Flag& stop);
    void release();
    qint64 bytes() const { return bytes_; }

private:
    MemoryBudget* budget_ = nullptr;
    qint64 bytes_ = 0;
};

} // namespace korvel
