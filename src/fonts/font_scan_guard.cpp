#include "fonts/font_scan_guard.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

class FolderWalk {
public:
    FontFolderSplit split;

    // Whether the folder's tree holds only regular files and folders. When it does not, `parts`
    // receives its largest subtrees that do. A folder met again through a link counts as it was
    // found; one that holds a link back to itself counts as unsafe, since a scan may go round.
    bool clean(const QString& folder, QStringList& parts) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty())
            return true; // gone: nothing to scan
        if (const auto known = walked_.constFind(canonical); known != walked_.cend())
            return *known == State::Clean;
        walked_.insert(canonical, State::Walking);
        bool whole = true;
        QStringList clean_parts;
        // Without QDir::Hidden: fontconfig and libass pass over names that start with ".".
        QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                QStringList below;
                if (clean(info.filePath(), below)) {
                    clean_parts << info.filePath();
                } else {
                    whole = false;
                    clean_parts << below;
                }
            } else if (!info.isFile() && info.exists()) {
                // A link to nothing opens with an error at once; anything else that is not a
                // regular file may never answer.
                split.hazards << info.filePath();
                whole = false;
            }
        }
        walked_.insert(canonical, whole ? State::Clean : State::Unsafe);
        if (!whole)
            parts << clean_parts;
        return whole;
    }

private:
    enum class State { Walking, Clean, Unsafe };
    QHash<QString, State> walked_;
};

// Whether the name may stand in the configuration: valid UTF-8 that lost no bytes on its way
// here (U+FFFD stands for those), no control characters.
bool writable_in_xml(const QString& path) {
    if (QString::fromUtf8(QFile::encodeName(path)) != path)
        return false;
    return std::none_of(path.begin(), path.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == QChar::ReplacementCharacter;
    });
}

QByteArray element(const char* name, const QString& text, const char* attributes = "") {
    return QByteArray("  <") + name + attributes + '>' + text.toHtmlEscaped().toUtf8() + "</" +
           name + ">\n";
}

} // namespace

FontFolderSplit split_font_folders(const QStringList& folders) {
    FolderWalk walk;
    for (const QString& folder : folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        QStringList parts;
        if (walk.clean(folder, parts))
            walk.split.whole << folder;
        else
            walk.split.whole << parts;
    }
    walk.split.whole.removeDuplicates();
    return walk.split;
}

QByteArray guarded_fontconfig(const QString& original, const QStringList& folders) {
    if (!writable_in_xml(original))
        return {};
    QByteArray text = "<?xml version=\"1.0\"?>\n"
                      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      "<fontconfig>\n";
    text += element("include", original, " ignore_missing=\"yes\"");
    // The folders the user's configuration names go; those that are safe to scan come back.
    text += "  <reset-dirs/>\n";
    for (const QString& folder : folders)
        if (writable_in_xml(folder))
            text += element("dir", folder);
    text += "</fontconfig>\n";
    return text;
}

} // namespace korvel
