/*
 * Turns a probed picture into an estimate in bytes and the machine's memory into limits, then
 * hands memory out against such a limit. MemoryBudget keeps a first-come queue and a running sum
 * under one mutex; MemoryLease ties what was taken to a scope. The budget must outlive its leases,
 * since they give back through a pointer.
 */
#include "batch/memory_budget.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

constexpr qint64 MEBIBYTE_BYTES = 1024 * 1024;
constexpr qint64 GIBIBYTE_BYTES = 1024 * MEBIBYTE_BYTES;
constexpr int TOGETHER_PERCENT = 75;

// The bytes a file takes whatever its picture, and those it takes for each of its pixels.
struct MemoryModel {
    double base_bytes;
    double pixel_bytes;
};

MemoryModel memory_model(const ProbeInfo& info, bool burning, int cores) {
    if (!burning)
        return {64.0 * MEBIBYTE_BYTES, 4.0};
    if (choose_encoder_and_crf(info.codec).encoder == u"libx265"_s)
        return {250.0 * MEBIBYTE_BYTES, 240.0};
    // x264 runs 1.5 threads a core, each holding frames of its own.
    const double threads = 1.5 * std::max(1, cores);
    // With 15 cores: 22.5 threads, 468.75 bytes a pixel, so 1920x1080 takes 972,000,000 bytes plus
    // the base, about 1.0 GB.
    return {100.0 * MEBIBYTE_BYTES, 210.0 + 11.5 * threads};
}

} // namespace

qint64 file_memory_bytes(const ProbeInfo& info, bool burning, int cores) {
    const bool sized = info.width.value_or(0) > 0 && info.height.value_or(0) > 0;
    const double pixels = sized
                              ? static_cast<double>(*info.width) * static_cast<double>(*info.height)
                              : 1920.0 * 1080;
    const MemoryModel model = memory_model(info, burning, cores);
    const double sample_factor = pixel_format_bits(info.pixel_format) > 8 ? 2.0 : 1.0;
    // Only the part that grows with the picture doubles for deeper samples; the base stays.
    const double bytes = model.base_bytes + pixels * model.pixel_bytes * sample_factor;
    // A double beyond qint64 has no defined conversion, so the estimate is capped first.
    return static_cast<qint64>(
        std::min(bytes, static_cast<double>(std::numeric_limits<qint64>::max()) / 2));
}

qint64 memory_share_bytes(const MachineResources& machine, int share_percent) {
    if (machine.memory_bytes <= 0)
        return std::numeric_limits<qint64>::max();
    // Dividing first keeps the product from overflowing and loses fewer than 100 bytes.
    return machine.memory_bytes / 100 * std::clamp(share_percent, 1, 100);
}

qint64 memory_together_bytes(const MachineResources& machine, int share_percent) {
    // A share of 40 gives 75 percent, one of 90 gives 90, so a file within its own share also fits
    // the joint limit.
    return memory_share_bytes(machine, std::max(share_percent, TOGETHER_PERCENT));
}

QString memory_text(qint64 bytes) {
    if (bytes >= GIBIBYTE_BYTES)
        return u"%1 GB"_s.arg(static_cast<double>(bytes) / GIBIBYTE_BYTES, 0, 'f', 1);
    // Half a unit is added so that the integer division rounds to the nearest.
    return u"%1 MB"_s.arg((bytes + MEBIBYTE_BYTES / 2) / MEBIBYTE_BYTES);
}

QString memory_refusal(const QString& name, const ProbeInfo& info, qint64 needed_bytes,
                       const MachineResources& machine, int share_percent) {
    const QString picture =
        info.width && info.height ? u"%1×%2"_s.arg(*info.width).arg(*info.height) : u"未知"_s;
    return u"文件 %1 的画面为 %2，处理时估计需要约 %3 内存，超过本机内存（%4）的 %5%，未处理。"
           "设置 memory_share_percent 可提高这一比例（最高 90）。"_s
               .arg(name, picture, memory_text(needed_bytes), memory_text(machine.memory_bytes))
               .arg(share_percent);
}

bool MemoryBudget::take(qint64 bytes, const Flag& stop) {
    // A file larger than the whole share runs once nothing else does.
    Waiter self{std::min(bytes, limit_)};
    std::unique_lock lock(mutex_);
    waiting_.push_back(&self);
    // Only the front of the queue may take. With a limit of 12 and 8 in use, a request for 6
    // waits, and a later one for 2 waits behind it although it would fit. The stop flag is looked
    // at only while a request has to wait.
    while (waiting_.front() != &self || used_ + self.bytes > limit_) {
        if (stop.is_set()) {
            // The entry points to this call's stack, so it must leave the list before either
            // return.
            waiting_.remove(&self);
            freed_.notify_all(); // the next in line may fit now
            return false;
        }
        // The stop request is a flag without a signal: it is looked at every few milliseconds.
        freed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    waiting_.pop_front();
    used_ += self.bytes;
    freed_.notify_all(); // the next in line may fit beside this one
    return true;
}

void MemoryBudget::give_back(qint64 bytes) {
    {
        const std::lock_guard lock(mutex_);
        // The same cap as in take(): a request for 20 against a limit of 12 was counted as 12 and
        // must come off as 12.
        used_ -= std::min(bytes, limit_);
    }
    freed_.notify_all();
}

int MemoryBudget::waiting() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(waiting_.size());
}

bool MemoryLease::take(MemoryBudget& budget, qint64 bytes, const Flag& stop) {
    release();
    if (!budget.take(bytes, stop))
        return false;
    budget_ = &budget;
    // The uncapped figure is kept, because give_back() applies the cap itself.
    bytes_ = bytes;
    return true;
}

void MemoryLease::release() {
    if (budget_ != nullptr)
        budget_->give_back(bytes_);
    // Clearing the pointer lets release() run again, as the destructor does, without giving back
    // twice.
    budget_ = nullptr;
    bytes_ = 0;
}

} // namespace korvel
