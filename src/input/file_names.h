#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvel {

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

// The name as the user sees it: each byte that is not UTF-8 as U+FFFD, in native notation.
QString display_path(const QString& path);

// The files as paths that programs taking UTF-8 names can open: the same list when every name is
// UTF-8; else each file becomes a link under `folder`, placed at its shown path, so that the
// shown names and folders still give the output names and folders. Throws FileError.
QStringList openable_paths(const QStringList& files, const QString& folder);

// The program's arguments with their bytes kept (Qt's own list loses them on Linux).
QStringList raw_arguments(int argc, char* argv[]);

} // namespace korvel
