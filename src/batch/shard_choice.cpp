/*
 * Works out which files of a plan this process runs, as a ShardChoice of the whole plan, every
 * N-th file or a range. choose_shard tries the command line first, then a Slurm job array, then
 * JOB_COMPLETION_INDEX, and gives the whole plan when none is set. Numbers are read by number_of,
 * and a bad value ends in refuse as a ShardError. The plan's size is not known at that point, so
 * check_shard_fits has to run once it is.
 */
#include "batch/shard_choice.h"

#include <QRegularExpression>

#include <limits>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Never returns, so callers may use the checked value right after it, as number_of does with its
// optional.
[[noreturn]] void refuse(const QString& text) {
    throw ShardError(text.toStdString());
}

// A whole number of plain digits, as schedulers write them; nothing for anything else.
std::optional<int> count_number(const QString& text) {
    // Nine digits at most: the largest, 999999999, fits a 32-bit int, so toInt cannot overflow. A
    // sign or an empty text does not match.
    static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

int number_of(const QString& text, const QString& what) {
    const std::optional<int> number = count_number(text.trimmed());
    if (!number)
        refuse(u"%1 的值不是非负整数：“%2”"_s.arg(what, text));
    return *number;
}

// Tests no lower bound for the number, since callers pass one that is already known not to be
// negative. The count must be at least 1 because selects divides by it.
ShardChoice shard_of(int number, int count, const QString& what) {
    if (count < 1)
        refuse(u"%1：分片总数必须至少为 1，但得到 %2"_s.arg(what).arg(count));
    if (number >= count)
        refuse(u"%1：分片编号 %2 超出 0 到 %3"_s.arg(what).arg(number).arg(count - 1));
    return {ShardChoice::Kind::Shard, number, count, 0, 0};
}

ShardChoice shard_option(const QString& text) {
    // Splits at the first slash: “1/2/3” leaves “2/3” for the count, which number_of refuses.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        refuse(u"--shard 的值应为 K/N（例如 0/3），但得到 “%1”"_s.arg(text));
    return shard_of(number_of(text.left(slash), u"--shard"_s),
                    number_of(text.mid(slash + 1), u"--shard"_s), u"--shard"_s);
}

ShardChoice files_option(const QString& text) {
    // “2-4” gives files 2, 3 and 4, and “5” gives 5 to 5. “-3” has nothing before the dash, so it
    // is refused, not read as a negative number.
    const qsizetype dash = text.indexOf(u'-');
    const int first = number_of(dash < 0 ? text : text.left(dash), u"--files"_s);
    const int last = dash < 0 ? first : number_of(text.mid(dash + 1), u"--files"_s);
    if (last < first)
        refuse(u"--files 的范围 %1 倒置了：起点应不大于终点"_s.arg(text));
    return {ShardChoice::Kind::Range, 0, 1, first, last};
}

ShardChoice slurm_shard(const EnvLookup& env) {
    const QString id = env("SLURM_ARRAY_TASK_ID");
    const QString count = env("SLURM_ARRAY_TASK_COUNT");
    const QString min = env("SLURM_ARRAY_TASK_MIN");
    if (count.isEmpty())
        refuse(u"环境变量 SLURM_ARRAY_TASK_ID 已设置，但没有 SLURM_ARRAY_TASK_COUNT"_s);
    const int task = number_of(id, u"环境变量 SLURM_ARRAY_TASK_ID"_s);
    const int lowest = min.isEmpty() ? 0 : number_of(min, u"环境变量 SLURM_ARRAY_TASK_MIN"_s);
    const int total = number_of(count, u"环境变量 SLURM_ARRAY_TASK_COUNT"_s);
    if (task < lowest)
        refuse(u"环境变量 SLURM_ARRAY_TASK_ID（%1）小于 SLURM_ARRAY_TASK_MIN（%2）"_s.arg(task).arg(
            lowest));
    // A list or a step (--array=1,3 or 0-6:3) leaves gaps between MIN and MAX; its tasks would
    // still fit inside COUNT, each running some shard, and the plan would be run in part.
    if (const QString max = env("SLURM_ARRAY_TASK_MAX"); !max.isEmpty()) {
        const int highest = number_of(max, u"环境变量 SLURM_ARRAY_TASK_MAX"_s);
        // --array=1,3 has a COUNT of 2 but spans 3 - 1 + 1 = 3 numbers; 0-6:3 has 3 tasks over 7.
        if (highest < lowest || highest - lowest + 1 != total)
            refuse(u"作业数组须连续编号（例如 --array=0-%1）：SLURM_ARRAY_TASK_MIN 到 "
                   u"SLURM_ARRAY_TASK_MAX（%2 到 %3）不是 SLURM_ARRAY_TASK_COUNT 的 %4 个编号"_s
                       .arg(total - 1)
                       .arg(lowest)
                       .arg(highest)
                       .arg(total));
    }
    // An array with a step (--array=0-10:2) numbers its tasks with gaps.
    if (task - lowest >= total)
        refuse(u"环境变量 SLURM_ARRAY_TASK_ID 减去 SLURM_ARRAY_TASK_MIN 得 %1，超出 0 到 %2；"
               "作业数组须连续编号（例如 --array=0-%2）"_s.arg(task - lowest)
                   .arg(total - 1));
    // For --array=1-4, task 3 less the MIN of 1 becomes shard 2 of 4.
    return shard_of(task - lowest, total, u"环境变量 SLURM_ARRAY_TASK_COUNT"_s);
}

} // namespace

bool ShardChoice::selects(int index) const {
    switch (kind) {
    case Kind::Whole:
        return true;
    case Kind::Shard:
        // With a count of 3, shard 1 takes 1, 4, 7 and so on; the shards 0 to count - 1 together
        // take each index exactly once.
        return index % count == number;
    case Kind::Range:
        return index >= first && index <= last;
    }
    return false;
}

QString ShardChoice::label() const {
    switch (kind) {
    case Kind::Whole:
        return u"shard-0-of-1"_s;
    case Kind::Shard:
        return u"shard-%1-of-%2"_s.arg(number).arg(count);
    case Kind::Range:
        return u"files-%1-%2"_s.arg(first).arg(last);
    }
    return {};
}

ShardChoice choose_shard(const ShardOptions& options, const EnvLookup& env) {
    if (options.shard && options.files)
        refuse(u"--shard 与 --files 只能选其一"_s);
    if (options.shards && options.files)
        refuse(
            u"--shards 只与 --shard 或环境变量 JOB_COMPLETION_INDEX 一起使用，不能与 --files 同用"_s);
    std::optional<int> shards;
    if (options.shards)
        shards = number_of(*options.shards, u"--shards"_s);
    if (options.shard) {
        const ShardChoice choice = shard_option(*options.shard);
        if (shards && *shards != choice.count)
            refuse(
                u"--shard %1 与 --shards %2 的分片总数不一致"_s.arg(*options.shard).arg(*shards));
        return choice;
    }
    if (options.files)
        return files_option(*options.files);
    // An empty variable counts as not set. Slurm is asked first, so it decides when both variables
    // are present.
    if (!env("SLURM_ARRAY_TASK_ID").isEmpty())
        return slurm_shard(env);
    if (const QString index = env("JOB_COMPLETION_INDEX"); !index.isEmpty()) {
        if (!shards)
            refuse(
                u"环境变量 JOB_COMPLETION_INDEX 已设置，但没有给出 --shards N（作业的 completions 数）"_s);
        return shard_of(number_of(index, u"环境变量 JOB_COMPLETION_INDEX"_s), *shards,
                        u"环境变量 JOB_COMPLETION_INDEX"_s);
    }
    // Run everywhere, a whole plan per process would write every file many times over.
    if (shards)
        refuse(
            u"给出了 --shards，但没有环境变量 JOB_COMPLETION_INDEX 或 --shard 说明本进程是第几片"_s);
    return {};
}

// Testing the end of a range is enough, as files_option keeps first at or below last. More shards
// than files is no error: shard 4 of 5 in a plan of 3 files selects nothing.
void check_shard_fits(const ShardChoice& choice, int file_count) {
    if (choice.kind == ShardChoice::Kind::Range && choice.last >= file_count)
        refuse(u"--files %1-%2 超出计划的文件编号（计划有 %3 个文件，编号 0 到 %4）"_s
                   .arg(choice.first)
                   .arg(choice.last)
                   .arg(file_count)
                   .arg(file_count - 1));
}

} // namespace korvel
