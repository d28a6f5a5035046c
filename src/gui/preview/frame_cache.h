#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace korvel {

// The first frames read for the preview, each with its video's size as probed, kept per file so
// that going back to a row shows its frame at once. It holds at most MAX_FILES files and, beyond
// the one used last, about MAX_BYTES of pixels: the files used longest ago go first.
class FrameCache {
public:
    static constexpr int MAX_FILES = 8;
    static constexpr qsizetype MAX_BYTES = qsizetype{192} << 20;

    struct Entry {
        QString video;
        std::optional<QImage> frame; // none when the reading failed
        std::optional<QSize> size;   // none when the probe could not tell it
    };

    // The file's entry, now the one used last; null when there is none. Valid until the next
    // call that changes the cache.
    const Entry* use(const QString& video);
    // The file's entry, as use() but changing nothing.
    const Entry* find(const QString& video) const;
    // Keeps the entry as the one used last, in place of the file's earlier one.
    void put(Entry entry);
    void clear() { entries_.clear(); }
    int files() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<Entry> entries_; // the one used last first
};

} // namespace korvel
