/*
 * Works out where each output goes and what it is called, and tells whether two paths mean the
 * same file. SourceFolders finds the deepest folder the sources share, and the part of a source's
 * path below it is repeated under the output folder. The root and each source looked up in it must
 * be spelled alike, so both go through output_naming() first. The extension then follows from the
 * output mode and the source's own extension.
 */
#include "batch/output_plan.h"

#include "input/file_names.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace korvel {

// Soft subtitles go to Matroska whatever keep_ext says. Otherwise a kept extension comes out in
// lower case, and one not in the list becomes .mp4: ".MOV" gives ".mov", ".mts" gives ".mp4".
QString decide_out_ext(const QString& source_ext, OutputMode mode, bool keep_ext) {
    if (mode == OutputMode::SoftSubtitle)
        return u".mkv"_s;
    if (!keep_ext)
        return u".mp4"_s;
    const QString ext = source_ext.toLower();
    const QStringList kept{u".avi"_s, u".mkv"_s, u".mov"_s, u".mp4"_s};
    return kept.contains(ext) ? ext : u".mp4"_s;
}

QStringList audio_opts_for_out(const QString& out_path) {
    const QString ext = path_extension(host_platform(), out_path).toLower();
    if (ext == u".mp4"_s || ext == u".m4v"_s || ext == u".mov"_s)
        return {u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s};
    if (ext == u".avi"_s)
        return {u"-c:a"_s, u"mp3"_s, u"-b:a"_s, u"192k"_s};
    return {u"-c:a"_s, u"copy"_s};
}

// The number is padded to three digits and grows beyond them: 7 gives TS_007.ass, 1234 gives
// TS_1234.ass.
QString ascii_ass_path(int index, const QString& temp_dir) {
    return QDir(temp_dir).filePath(u"TS_%1.ass"_s.arg(index, 3, 10, QLatin1Char('0')));
}

namespace {

struct SplitPath {
    QString drive; // "C:" or "\\server\share" on Windows; "" elsewhere
    QStringList parts;
};

// On Windows "C:\v\a.mp4" splits into "C:" and v, a.mp4, and "\\nas\share\v\a.mp4" into
// "//nas/share" and v, a.mp4. Empty and "." components are dropped, but ".." is kept unresolved.
SplitPath split_path(Platform platform, const QString& path) {
    QString rest = path;
    SplitPath split;
    if (platform == Platform::Windows) {
        rest.replace(u'\\', u'/');
        if (rest.startsWith(u"//"_s)) {
            const QStringList unc = rest.mid(2).split(u'/');
            split.drive = u"//"_s + unc.mid(0, 2).join(u'/');
            rest = unc.mid(2).join(u'/');
        } else if (rest.size() >= 2 && rest[1] == u':') {
            split.drive = rest.left(2);
            rest = rest.mid(2);
        }
    }
    split.parts = rest.split(u'/', Qt::SkipEmptyParts);
    split.parts.removeAll(u"."_s);
    return split;
}

} // namespace

SourceFolders::SourceFolders(const QStringList& all_files, Platform platform)
    : platform_(platform) {
    if (all_files.isEmpty())
        return;
    const Qt::CaseSensitivity cs =
        platform == Platform::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const SplitPath first = split_path(platform, all_files.first());
    // The count starts at the first file's whole path, name included, and can only shrink. For
    // /v/a/1.mp4 and /v/b/c/2.mp4 it ends at 1, the root is v, and the second file's subfolders
    // are b and c.
    qsizetype common = first.parts.size();
    for (const QString& file : all_files) {
        const SplitPath other = split_path(platform, file);
        // Sources on different drives have no common root; returning here leaves shared_ unset,
        // and no subfolders are given.
        if (QString::compare(other.drive, first.drive, cs) != 0)
            return;
        qsizetype shared = 0;
        while (shared < common && shared < other.parts.size() &&
               QString::compare(other.parts[shared], first.parts[shared], cs) == 0)
            ++shared;
        common = shared;
    }
    shared_ = true;
    root_ = first.parts.mid(0, common);
}

QStringList SourceFolders::subfolders_of(const QString& source) const {
    if (!shared_)
        return {};
    // The leading components are counted off, not compared with the root, so the source must be
    // one of the files the root was built from.
    const SplitPath src = split_path(platform_, source);
    // The source's folder components below the shared root; none when the source lies in it.
    const qsizetype common = root_.size();
    const qsizetype folder_parts = src.parts.size() - 1;
    // A single source has its own file name in the root, so its folder parts are fewer than the
    // root's and it goes straight into the output folder.
    if (folder_parts <= common)
        return {};
    return src.parts.mid(common, folder_parts - common);
}

QStringList keep_structure_subfolders(Platform platform, const QStringList& all_files,
                                      const QString& source) {
    return SourceFolders(all_files, platform).subfolders_of(source);
}

namespace {

// A source as its output is named: absolute, and a name that is not UTF-8 as it shows, so that
// every output name is UTF-8 and sources that differ never share one.
QString output_naming(const QString& source) {
    return display_path(absolute_file_name(source));
}

} // namespace

SourceFolders run_source_folders(const QStringList& all_files) {
    QStringList absolute;
    absolute.reserve(all_files.size());
    for (const QString& file : all_files)
        absolute << output_naming(file);
    return SourceFolders(absolute);
}

// Walks the whole list on each call when the structure is kept; for many files, build the
// SourceFolders once and use the other overload.
OutputPaths plan_output_paths(const QString& source, const QString& outdir,
                              const QStringList& all_files, const OutputOptions& output) {
    return plan_output_paths(
        source, outdir, output.keep_structure ? run_source_folders(all_files) : SourceFolders(),
        output);
}

OutputPaths plan_output_paths(const QString& source, const QString& outdir,
                              const SourceFolders& folders, const OutputOptions& output) {
    OutputPaths paths;
    paths.folder = outdir;
    const QString named = output_naming(source);
    if (output.keep_structure) {
        const QStringList sub = folders.subfolders_of(named);
        if (!sub.isEmpty())
            paths.folder = QDir(outdir).filePath(sub.join(u'/'));
    }
    const NameParts name = split_extension(path_basename(host_platform(), named));
    auto path_for = [&](OutputMode mode) {
        return QDir::toNativeSeparators(
            QDir(paths.folder)
                .filePath(name.stem + decide_out_ext(name.extension, mode, output.keep_ext)));
    };
    paths.primary = path_for(output.mode);
    // The fallback is the path a burn-in would get: a.mov without keep_ext has a.mkv as primary
    // and a.mp4 as fallback. With keep_ext an .mkv source gets the same path for both.
    if (output.mode == OutputMode::SoftSubtitle)
        paths.fallback = path_for(OutputMode::BurnIn);
    return paths;
}

QString path_identity(const QString& path, Platform platform) {
    const QFileInfo info(path);
    QString resolved = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, as with an output not yet
    // written. Its folder is then resolved instead, so links in the folder still count, and if
    // that is missing too, the cleaned absolute path has to do.
    if (resolved.isEmpty()) {
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        resolved = folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                    : QDir(folder).filePath(info.fileName());
    }
    // Except on Platform::Other, case is folded, so A.MP4 and a.mp4 count as one file.
    return platform == Platform::Other ? resolved : resolved.toCaseFolded();
}

// Compares resolved paths, not contents: symbolic links to one file match, while two hard links to
// it do not.
bool same_file_path(const QString& a, const QString& b, Platform platform) {
    return path_identity(a, platform) == path_identity(b, platform);
}

} // namespace korvel
