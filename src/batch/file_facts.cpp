#include "batch/file_facts.h"

#include "base/file_system.h"
#include "batch/sidecar_file.h"
#include "input/file_names.h"
#include "media/gpmf.h"
#include "timetext/instant.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace korvel {

namespace {

// The start a GoPro's first fixed GPS time gives, as a UTC date-time tag: the reading less the
// time from the first picture to its packet. GoPro writes MP4 files; other kinds are not opened a
// second time. "" when there is none.
QString gps_start(const QString& openable, const ProbeInfo& info) {
    const QString suffix = QFileInfo(openable).suffix().toLower();
    if (suffix != QStringLiteral("mp4") && suffix != QStringLiteral("mov"))
        return {};
    const std::optional<GpsReading> reading = read_gopro_gps(openable);
    if (!reading)
        return {};
    const GpsTime& utc = reading->utc;
    Instant at{utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second, utc.microsecond, 0};
    if (!is_valid(at))
        return {};
    try {
        at = at.plus_microseconds(
            -std::llround((reading->packet_s - info.first_picture_s) * 1'000'000.0));
    } catch (const InstantRangeError&) {
        return {};
    }
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", at.year, at.month, at.day,
                             at.hour, at.minute, at.second, at.microsecond);
}

// The facts from the probe, with the modification time read at `openable`, the path by which the
// file can be opened (a link for a name that is not UTF-8).
FileFacts facts_at(const QString& listed, const QString& openable, const ProbeInfo& info) {
    FileFacts facts;
    facts.path = listed;
    facts.duration = info.duration;
    facts.first_picture_s = info.first_picture_s;
    facts.capture_fps = info.capture_fps;
    facts.frame_rate = info.frame_rate;
    facts.creation_time = info.creation_time;
    facts.apple_creation_date = info.apple_creation_date;
    // A link made for an odd name stands for its target: its time is the target's.
    const QFileInfo stat(openable);
    if (stat.isFile()) {
        facts.modified = stat.lastModified().toUTC();
        facts.gps_time = gps_start(openable, info);
    }
    // The sidecar lies beside the file as listed, not beside a link made for an odd name.
    SidecarFacts sidecar = read_sidecar(listed);
    facts.sidecar = std::move(sidecar.shown);
    facts.sidecar_time = std::move(sidecar.time);
    facts.sidecar_problem = std::move(sidecar.problem);
    return facts;
}

// Where each listed file can be opened: itself, or a link in `links` for a name that is not
// UTF-8. "" when no link could be made (the file then reads as unreadable).
QStringList openable_each(const QStringList& files, const PrivateTempFolder* links) {
    QStringList openable;
    openable.reserve(files.size());
    for (const QString& file : files) {
        if (!has_raw_bytes(file)) {
            openable << file;
            continue;
        }
        try {
            openable << (links ? openable_paths({file}, links->path()).value(0) : QString());
        } catch (const FileError&) {
            openable << QString();
        }
    }
    return openable;
}

} // namespace

FileFacts file_facts(const QString& path, const ProbeInfo& info) {
    if (!has_raw_bytes(path))
        return facts_at(path, path, info);
    try {
        const PrivateTempFolder links;
        return facts_at(path, openable_paths({path}, links.path()).value(0), info);
    } catch (const FileError&) {
        return facts_at(path, QString(), info);
    }
}

std::vector<ReadFile>
read_files(const QString& ffprobe, const QStringList& files, int workers,
           const std::function<ProbeInfo(const QString&, const QString&)>& probe) {
    std::unique_ptr<PrivateTempFolder> links;
    if (std::any_of(files.begin(), files.end(), has_raw_bytes)) {
        try {
            links = std::make_unique<PrivateTempFolder>();
        } catch (const FileError&) {
            links.reset();
        }
    }
    const QStringList openable = openable_each(files, links.get());

    std::vector<ReadFile> read(static_cast<std::size_t>(files.size()));
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        for (qsizetype i = next++; i < files.size(); i = next++) {
            const QString& at = openable[i];
            // A FIFO or a device would hold the thread; neither is a video to read.
            ProbeInfo info;
            if (!at.isEmpty() && QFileInfo(at).isFile())
                info = probe ? probe(ffprobe, at) : probe_media(ffprobe, at);
            ReadFile& file = read[static_cast<std::size_t>(i)];
            file.facts = facts_at(files[i], at, info);
            file.probed = std::make_shared<const ProbeInfo>(std::move(info));
        }
    };
    const int threads =
        static_cast<int>(std::clamp<qsizetype>(workers, 1, std::max<qsizetype>(files.size(), 1)));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    return read;
}

} // namespace korvel
