#include "batch/sidecar_file.h"

#include "base/file_system.h"
#include "input/file_kind.h"
#include "input/file_names.h"
#include "timetext/sidecar_time.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The first subtitle of an SRT lies within its first few hundred bytes; an hour of 60 fps is tens
// of megabytes, of which nothing more is read.
constexpr qint64 SRT_HEAD_BYTES = 64 * 1024;
constexpr ReadLimit SRT_LIMIT{u"伴随文件", 512 * MEBIBYTE};
// A clip's XML is a few kilobytes.
constexpr ReadLimit CLIP_XML_LIMIT{u"伴随文件", MEBIBYTE};

bool is_srt(const QString& name) {
    return name.endsWith(u".srt"_s, Qt::CaseInsensitive);
}

// The folder part with its separator and the name without its last suffix.
std::pair<QString, QString> folder_and_base(const QString& video) {
    const qsizetype slash = std::max(video.lastIndexOf(u'/'), video.lastIndexOf(u'\\'));
    const QString folder = video.left(slash + 1);
    QString base = video.mid(slash + 1);
    if (const qsizetype dot = base.lastIndexOf(u'.'); dot > 0)
        base.truncate(dot);
    return {folder, base};
}

QByteArray sidecar_bytes(const QString& openable, bool srt) {
    if (!srt)
        return read_bounded_file(openable, CLIP_XML_LIMIT);
    const std::unique_ptr<QFile> file = open_bounded_file(openable, SRT_LIMIT);
    QByteArray head = file->read(SRT_HEAD_BYTES);
    if (file->error() != QFileDevice::NoError)
        throw FileReadError(u"无法读取伴随文件：%1"_s.arg(file->errorString()).toStdString());
    return head;
}

} // namespace

QStringList sidecar_candidates(const QString& video) {
    const auto [folder, base] = folder_and_base(video);
    QStringList names;
    const auto add = [&names, &folder = folder](const QString& name) {
        if (const QString path = folder + name; !names.contains(path))
            names << path;
    };
    // DJI's first: a drone writes no XML, and a Sony camera no SRT.
    for (const QString& suffix : {u".SRT"_s, u".srt"_s})
        add(base + suffix);
    add((base + u".srt"_s).toUpper());
    add((base + u".srt"_s).toLower());
    for (const QString& suffix : {u"M01.XML"_s, u"m01.xml"_s, u"M01.xml"_s, u"m01.XML"_s})
        add(base + suffix);
    add((base + u"m01.xml"_s).toUpper());
    add((base + u"m01.xml"_s).toLower());
    return names;
}

SidecarFacts read_sidecar(const QString& video) {
    for (const QString& candidate : sidecar_candidates(video)) {
        const FileKind kind = file_kind(candidate);
        if (kind == FileKind::Missing)
            continue;
        SidecarFacts facts;
        facts.shown = QFileInfo(display_path(candidate)).fileName();
        if (kind != FileKind::Regular) {
            facts.problem = kind == FileKind::Folder ? u"是文件夹"_s : kind_skip_reason(kind);
            return facts;
        }
        try {
            const OpenablePath opened(candidate);
            const bool srt = is_srt(candidate);
            const QByteArray bytes = sidecar_bytes(opened.path(), srt);
            const SidecarStart start = srt ? dji_srt_start(bytes) : sony_xml_start(bytes);
            facts.time = start.time;
            facts.problem = start.problem;
        } catch (const FileError& e) {
            facts.problem = QString::fromUtf8(e.what());
        }
        return facts;
    }
    return {};
}

} // namespace korvel
