/*
 * Keeps first frames in a vector ordered from the file used last to the one used longest ago;
 * use() and put() bring a file to the front, and put() trims the tail.
 */
#include "gui/preview/frame_cache.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace korvel {

namespace {

qsizetype bytes_of(const FrameCache::Entry& entry) {
    return entry.frame ? entry.frame->sizeInBytes() : 0;
}

} // namespace

const FrameCache::Entry* FrameCache::use(const QString& video) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.video == video; });
    if (found == entries_.end())
        return nullptr;
    std::rotate(entries_.begin(), found, std::next(found));
    return &entries_.front();
}

const FrameCache::Entry* FrameCache::find(const QString& video) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.video == video; });
    return found == entries_.end() ? nullptr : &*found;
}

void FrameCache::put(Entry entry) {
    std::erase_if(entries_, [&](const Entry& held) { return held.video == entry.video; });
    entries_.insert(entries_.begin(), std::move(entry));
    qsizetype bytes = 0;
    std::size_t kept = 0;
    // Keeps the longest front run within both limits; the newest entry stays whatever its size.
    // Frames of 100, 80 and 30 MiB add up to 210 at the third, so two are kept.
    for (; kept < entries_.size(); ++kept) {
        bytes += bytes_of(entries_[kept]);
        if (kept > 0 && (kept >= MAX_FILES || bytes > MAX_BYTES))
            break;
    }
    entries_.resize(kept);
}

} // namespace korvel
