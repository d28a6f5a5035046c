#include "input/input_rules.h"

#include "base/platform.h"
#include "input/file_kind.h"
#include "input/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace korvel {

QStringList video_name_patterns() {
    QStringList patterns;
    for (const QString& ext : VIDEO_EXTS)
        patterns << u'*' + ext;
    return patterns;
}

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

class InputCollector {
public:
    void add(const QString& path) {
        const FileKind kind = file_kind(path);
        if (kind == FileKind::Folder)
            add_folder(path);
        else if (kind != FileKind::Regular)
            skip(kind_skip_reason(kind), path);
        else if (is_video_name(path))
            take(path);
        else
            skip(u"不是支持的视频文件（%1）"_s.arg(VIDEO_EXTS.join(u' ')), path);
    }

    // A file that is listed already.
    void know(const QString& path) {
        const QString key = absolute_file_name(path);
        seen_.insert(key);
        shown_.insert(display_path(key));
    }

    CollectedInputs collected;

private:
    // Its videos, one level deep; entries with a video's name that are no files are named.
    void add_folder(const QString& path) {
        std::optional<QStringList> names = folder_names(path);
        if (!names)
            throw FolderListError(u"无法读取文件夹：%1"_s.arg(display_path(path)).toStdString());
        // The order a person reads the names in, as they show, whatever order the file system
        // keeps.
        std::vector<std::pair<QString, QString>> shown; // as shown, the name
        shown.reserve(static_cast<std::size_t>(names->size()));
        for (const QString& name : *names)
            shown.emplace_back(display_path(name), name);
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? natural_less(a.first, b.first) : a.second < b.second;
        });
        bool any_video = false;
        for (const auto& [_, name] : shown) {
            if (!is_video_name(name))
                continue;
            any_video = true;
            const QString entry = path_join(host_platform(), path, name);
            const FileKind kind = file_kind(entry);
            if (kind == FileKind::Regular)
                take(entry);
            else if (kind == FileKind::Folder)
                skip(u"是文件夹，不是视频文件"_s, entry);
            else
                skip(kind_skip_reason(kind), entry);
        }
        if (!any_video)
            skip(u"文件夹中没有视频文件"_s, path);
    }

    // One file however it is spelt ("d/a.mp4", "./d//a.mp4"); the first spelling stays. A file is
    // its bytes: names that are not UTF-8 and differ are different files, however alike they
    // look. Two files that show alike (one name UTF-8, the other not) could not be told apart in
    // the list nor in their outputs: the second is named instead.
    void take(const QString& path) {
        const QString key = absolute_file_name(path);
        if (seen_.contains(key))
            return;
        seen_.insert(key);
        const QString shown = display_path(key);
        if (shown_.contains(shown)) {
            skip(u"名称与另一个文件显示相同（其中一个的文件名不是 UTF-8 编码），请改名后再添加"_s,
                 path);
            return;
        }
        shown_.insert(shown);
        collected.files << path;
    }

    void skip(const QString& reason, const QString& path) {
        collected.skipped << reason + u"："_s + display_path(path);
    }

    QSet<QString> seen_;  // absolute paths, bytes kept
    QSet<QString> shown_; // the same as they show
};

} // namespace

CollectedInputs collect_inputs(const QStringList& paths, const QStringList& listed) {
    InputCollector collector;
    for (const QString& path : listed)
        collector.know(path);
    for (const QString& path : paths)
        collector.add(path);
    return collector.collected;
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
