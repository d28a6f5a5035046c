#pragma once

#include "base/file_system.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace korvel {

// A shard choice that cannot be used; what() is the user's text naming the option or variable.
class ShardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which files of a plan one process runs: all, those whose index i has i mod count == number,
// or the indexes first..last.
struct ShardChoice {
    enum class Kind { Whole, Shard, Range };
    Kind kind = Kind::Whole;
    int number = 0; // Shard: K, from 0
    int count = 1;  // Shard: N
    int first = 0;  // Range, inclusive
    int last = 0;

    bool selects(int index) const;
    // The part of the report's name: "shard-K-of-N" ("shard-0-of-1" for the whole plan), or
    // "files-A-B".
    QString label() const;
    friend bool operator==(const ShardChoice&, const ShardChoice&) = default;
};

// What the command line gave; absent options are nothing.
struct ShardOptions {
    std::optional<QString> shard;  // --shard K/N
    std::optional<QString> files;  // --files A-B or --files A
    std::optional<QString> shards; // --shards N, for JOB_COMPLETION_INDEX
};

// The choice of the options, or else of the environment: a Slurm job array
// (SLURM_ARRAY_TASK_ID less SLURM_ARRAY_TASK_MIN, of SLURM_ARRAY_TASK_COUNT) or a Kubernetes
// Indexed Job (JOB_COMPLETION_INDEX of --shards N); the whole plan when neither names one. A Slurm
// array given as a list or with a step is refused: its tasks do not number the shards.
// Throws ShardError for a malformed or contradictory value, never falling back to the whole plan.
ShardChoice choose_shard(const ShardOptions& options, const EnvLookup& env);

// Throws ShardError when a range reaches past the plan's `file_count` files.
void check_shard_fits(const ShardChoice& choice, int file_count);

} // namespace korvel
