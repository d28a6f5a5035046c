#include "input/input_rules.h"

#include "base/platform.h"
#include "input/file_kind.h"
#include "input/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

bool is_video_name(const QString& path) {
    const QString ext = path_extension(host_platform(), path).toLower();
    return VIDEO_EXTS.contains(ext);
}

namespace {

// A run of digits or of other characters; a name is read as a sequence of them.
struct NameRun {
    QStringView text;
    bool digits = false;
};

NameRun next_run(QStringView name, qsizetype& at) {
    const qsizetype start = at;
    const bool digits = name[at].isDigit();
    while (at < name.size() && name[at].isDigit() == digits)
        ++at;
    return {name.mid(start, at - start), digits};
}

// Digit runs by value: without their leading zeros the longer run is the larger number.
int compare_numbers(QStringView a, QStringView b) {
    auto significant = [](QStringView digits) {
        qsizetype zeros = 0;
        while (zeros + 1 < digits.size() && digits[zeros] == u'0')
            ++zeros;
        return digits.mid(zeros);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (x[i].digitValue() != y[i].digitValue())
            return x[i].digitValue() < y[i].digitValue() ? -1 : 1;
    return 0;
}

int natural_compare(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const NameRun x = next_run(a, i);
        const NameRun y = next_run(b, j);
        int order = 0;
        if (x.digits && y.digits)
            order = compare_numbers(x.text, y.text);
        else
            order = QStringView(x.text.toString().toCaseFolded())
                        .compare(y.text.toString().toCaseFolded());
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

} // namespace

bool natural_less(const QString& a, const QString& b) {
    const int order = natural_compare(a, b);
    // Names equal but for letter case or leading zeros still have one order.
    return order != 0 ? order < 0 : a < b;
}

namespace {

// Why an input of that kind is not processed; "" for a file or folder.
QString skip_reason(FileKind kind) {
    switch (kind) {
    case FileKind::Regular:
    case FileKind::Folder:
        return {};
    case FileKind::Missing:
        return u"文件不存在"_s;
    case FileKind::LinkLoop:
        return u"符号链接循环"_s;
    case FileKind::Special:
        return u"不是普通文件（管道或设备）"_s;
    case FileKind::Denied:
        return u"无权访问"_s;
    }
    return {};
}

QString skip_line(const QString& reason, const QString& path) {
    return reason + u"："_s + display_path(path);
}

} // namespace

CollectedInputs collect_inputs(const QStringList& paths) {
    CollectedInputs collected;
    QSet<QString> seen;
    // One file however it is spelt ("d/a.mp4", "./d//a.mp4"); the first spelling stays.
    auto take = [&](const QString& path) {
        const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (!seen.contains(key)) {
            seen.insert(key);
            collected.files << path;
        }
    };
    for (const QString& path : paths) {
        const FileKind kind = file_kind(path);
        if (kind == FileKind::Folder) {
            std::optional<QStringList> names = folder_names(path);
            if (!names)
                throw FolderListError(
                    u"无法读取文件夹：%1"_s.arg(display_path(path)).toStdString());
            // The order a person reads the names in, whatever order the file system keeps.
            std::sort(names->begin(), names->end(), natural_less);
            const qsizetype before = collected.files.size() + collected.skipped.size();
            for (const QString& name : *names) {
                if (!is_video_name(name))
                    continue;
                const QString entry = path_join(host_platform(), path, name);
                const FileKind entry_kind = file_kind(entry);
                if (entry_kind == FileKind::Regular)
                    take(entry);
                else if (entry_kind == FileKind::Folder)
                    collected.skipped << skip_line(u"是文件夹，不是视频文件"_s, entry);
                else
                    collected.skipped << skip_line(skip_reason(entry_kind), entry);
            }
            if (collected.files.size() + collected.skipped.size() == before)
                collected.skipped << skip_line(u"文件夹中没有视频文件"_s, path);
        } else if (kind == FileKind::Regular) {
            if (is_video_name(path))
                take(path);
            else
                collected.skipped << skip_line(
                    u"不是支持的视频文件（%1）"_s.arg(VIDEO_EXTS.join(u' ')), path);
        } else {
            collected.skipped << skip_line(skip_reason(kind), path);
        }
    }
    return collected;
}

QStringList normalize_files(const QStringList& paths) {
    return collect_inputs(paths).files;
}

std::optional<QString> auto_outdir_for_source(const QString& source) {
    if (source.isEmpty())
        return std::nullopt;
    QString trimmed = source;
    while (!trimmed.isEmpty() && (trimmed.back() == u'/' || trimmed.back() == u'\\'))
        trimmed.chop(1);
    const QString given = trimmed.isEmpty() ? source : trimmed;
    const QFileInfo info(given);
    const FileKind kind = file_kind(given);
    QString parent;
    QString base;
    if (kind == FileKind::Regular) {
        parent = info.absolutePath();
        base = QFileInfo(parent).fileName();
    } else if (kind == FileKind::Folder) {
        const QDir dir(info.absoluteFilePath());
        base = dir.dirName();
        if (dir.isRoot()) {
            // A drive's root has no folder above it: its output folder goes inside it.
            parent = dir.absolutePath();
            base.clear();
        } else {
            parent = QFileInfo(info.absoluteFilePath()).absolutePath();
        }
    } else {
        return std::nullopt;
    }
    if (base.isEmpty())
        base = u"output"_s;
    const QString outdir = QDir(parent).filePath(base + u"_TS"_s);
    // Folders are made and written by names in UTF-8; the user names such a folder.
    if (has_raw_bytes(outdir))
        return std::nullopt;
    return QDir::toNativeSeparators(outdir);
}

} // namespace korvel
