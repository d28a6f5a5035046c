#include "input/input_rules.h"

#include "base/platform.h"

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

QStringList normalize_files(const QStringList& paths) {
    QStringList found;
    QSet<QString> seen;
    // One file however it is spelt ("d/a.mp4", "./d//a.mp4"); the first spelling stays.
    auto take = [&](const QString& path) {
        const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (!seen.contains(key)) {
            seen.insert(key);
            found << path;
        }
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QDir dir(path);
            if (!dir.isReadable())
                throw FolderListError(
                    u"无法读取文件夹：%1"_s.arg(QDir::toNativeSeparators(path)).toStdString());
            QStringList names =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Unsorted);
            // The order a person reads the names in, whatever order the file system keeps.
            std::sort(names.begin(), names.end(), natural_less);
            for (const QString& name : names) {
                const QString entry = path_join(host_platform(), path, name);
                if (QFileInfo(entry).isFile() && is_video_name(name))
                    take(entry);
            }
        } else if (info.isFile() && is_video_name(path)) {
            take(path);
        }
    }
    return found;
}

std::optional<QString> auto_outdir_for_source(const QString& source) {
    if (source.isEmpty())
        return std::nullopt;
    QString trimmed = source;
    while (!trimmed.isEmpty() && (trimmed.back() == u'/' || trimmed.back() == u'\\'))
        trimmed.chop(1);
    const QFileInfo info(trimmed.isEmpty() ? source : trimmed);
    QString parent;
    QString base;
    if (info.isFile()) {
        parent = info.absolutePath();
        base = QFileInfo(parent).fileName();
    } else if (info.isDir()) {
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
    return QDir::toNativeSeparators(QDir(parent).filePath(base + u"_TS"_s));
}

} // namespace korvel
