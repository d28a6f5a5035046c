/*
 * Maps the kind of a path to the Chinese text that tells why it is skipped; regular files and
 * folders give an empty string.
 */
#include "input/file_kind.h"

using namespace Qt::StringLiterals;

namespace korvel {

QString kind_skip_reason(FileKind kind) {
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

} // namespace korvel
