#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QUrl;

namespace korvel {

class PrivateTempFolder;

// A file name is a string of bytes to Linux, and need not be UTF-8: names unpacked from Windows
// archives are often GBK. Qt reads such a name as another one, and the file cannot be opened
// by it. Here a name keeps its bytes: each byte that is not part of valid UTF-8 is held as a lone
// low surrogate, U+DC80 to U+DCFF with no high surrogate before it. Valid text never holds one
// (its low surrogates close the pairs of characters beyond U+FFFF, such as emoji), so the bytes
// come back exactly and no valid name is ever taken for raw bytes.
QString decode_file_name(const QByteArray& bytes);
QByteArray encode_file_name(const QString& name);

// Whether the name holds bytes that are not UTF-8.
bool has_raw_bytes(const QString& name);

// The path made absolute against the current folder and cleaned ("." and ".." and doubled
// separators gone), its bytes kept; Qt's own forms lose them.
QString absolute_file_name(const QString& path);

// The local file a URL names (a dropped file), its bytes kept; "" for another URL.
QString local_file_name(const QUrl& url);

// The path as the user reads it, in native notation. Each folder or file name that is not UTF-8
// shows as GB 18030 text where its bytes are that (the names of Chinese Windows), otherwise with
// each such byte as "\xE9"; a backslash in such a name shows doubled. Two names that differ show
// differently, unless one is UTF-8 and reads exactly as the other shows.
QString display_path(const QString& path);

// The files as paths that programs taking UTF-8 names can open: the same list when every name is
// UTF-8; else each file becomes a link under `folder`, placed at its shown path, so that the
// shown names and folders still give the output names and folders. Throws FileError.
QStringList openable_paths(const QStringList& files, const QString& folder);

// One file by a path that programs taking UTF-8 names open: the path itself, or for a name that
// is not UTF-8 a link in a private folder of its own, which goes with this object. Throws
// FileError when the link cannot be made.
class OpenablePath {
public:
    explicit OpenablePath(const QString& path);
    ~OpenablePath();
    OpenablePath(const OpenablePath&) = delete;
    OpenablePath& operator=(const OpenablePath&) = delete;

    const QString& path() const { return path_; }

private:
    std::unique_ptr<PrivateTempFolder> links_;
    QString path_;
};

// The program's arguments with their bytes kept (Qt's own list loses them on Linux).
QStringList raw_arguments(int argc, char* argv[]);

} // namespace korvel
