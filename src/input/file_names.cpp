/*
 * Carries file names through QString without losing bytes that are not UTF-8, and derives from
 * them a text to show and a path to open. Decoding marks each such byte as a lone low surrogate;
 * encoding, the search for marks and the readable form all recognise it by the same test,
 * is_raw_byte. On Linux the arguments, file URLs and the current folder are decoded on entry,
 * while Windows takes Qt's own strings. Openable paths build on the rest: the name is made
 * absolute, turned into its shown form, and a link is placed there.
 */
#include "input/file_names.h"

#include "base/file_system.h"
#include "input/file_kind.h"
#include "timetext/unicode_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Byte 0xE9 is held as U+DCE9, and subtracting the base gives it back. ASCII bytes always decode,
// so marks start at U+DC80.
constexpr char16_t RAW_BYTE_BASE = 0xDC00;

// A raw byte is a low surrogate of the raw range that closes no pair.
bool is_raw_byte(QStringView name, qsizetype at) {
    const char16_t c = name[at].unicode();
    // The look back matters: U+1F480 is the pair D83D DC80, whose second half lies in the raw
    // range.
    return c >= 0xDC80 && c <= 0xDCFF && (at == 0 || !name[at - 1].isHighSurrogate());
}

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, or 0; overlong forms, surrogates and code
// points past U+10FFFF are not valid.
qsizetype utf8_sequence(const QByteArray& bytes, qsizetype at, char32_t& code) {
    // Reads the byte at `at` unchecked, so `at` must be below the size.
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is refused before its missing bytes are read.
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if (!continuation(byte(i)))
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Each refusal keeps the round trip exact. C0 AF would give 0x2F and be written back as one
    // byte; ED B3 A9 would give U+DCE9 and pass for the raw byte E9.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString decode_file_name(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t code = 0;
        const qsizetype length = utf8_sequence(bytes, at, code);
        if (length == 0) {
            name +=
                QChar(static_cast<char16_t>(RAW_BYTE_BASE + static_cast<unsigned char>(bytes[at])));
            // Moves on by one byte only, so a valid character right after a bad lead byte is still
            // found: E9 41 gives U+DCE9, then "A".
            ++at;
            continue;
        }
        name += QString::fromUcs4(&code, 1);
        at += length;
    }
    return name;
}

QByteArray encode_file_name(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype run_start = 0;
    // Runs one step past the end so that the text after the last raw byte is written too. For "a",
    // U+DCE9, "b" the steps write "a" and E9, then "b" at i = 3.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !is_raw_byte(name, i))
            continue;
        // Text is converted a run at a time, since a surrogate pair converted by halves would be
        // lost.
        bytes += QStringView(name).mid(run_start, i - run_start).toUtf8();
        if (i < name.size())
            bytes += static_cast<char>(name[i].unicode() - RAW_BYTE_BASE);
        run_start = i + 1;
    }
    return bytes;
}

bool has_raw_bytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (is_raw_byte(name, i))
            return true;
    return false;
}

namespace {

QString current_folder() {
#if defined(Q_OS_WIN)
    return QDir::currentPath();
#else
    // With an error code, current_path reports failure without throwing, and Qt's form of the
    // folder serves instead.
    std::error_code failed;
    const std::string bytes = std::filesystem::current_path(failed).native();
    return failed
               ? QDir::currentPath()
               : decode_file_name(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
#endif
}

// One folder or file name that is not UTF-8, readably. GB 18030 reads the names that Chinese
// Windows writes in its code page (GBK); it is tried on the name's bytes as a whole. Literal
// backslashes are doubled, so that no such text reads as a byte escape of another name.
QString readable_name(const QString& name) {
    const QByteArray bytes = encode_file_name(name);
    if (const std::optional<QString> text = decode_text("GB18030", bytes, true)) {
        QString shown = *text;
        return shown.replace(u'\\', u"\\\\"_s);
    }
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // The value is at least 0x80, so it always takes two hex digits and needs no padding.
        if (is_raw_byte(name, i))
            shown += u"\\x"_s + QString::number(name[i].unicode() - RAW_BYTE_BASE, 16).toUpper();
        else if (name[i] == u'\\')
            shown += u"\\\\"_s;
        else
            shown += name[i];
    }
    return shown;
}

} // namespace

QString absolute_file_name(const QString& path) {
#if defined(Q_OS_WIN)
    const bool absolute = QDir::isAbsolutePath(path);
#else
    const bool absolute = path.startsWith(u'/');
#endif
    // cleanPath works on the text alone and follows no links: "../b.mp4" in "/home/u" gives
    // "/home/b.mp4".
    return QDir::cleanPath(absolute ? path : current_folder() + u'/' + path);
}

QString local_file_name(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
#if defined(Q_OS_WIN)
    return url.toLocalFile();
#else
    // The URL's path holds the name's bytes percent-encoded; decoding it as text would lose those
    // that are not UTF-8.
    return decode_file_name(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
}

QString display_path(const QString& path) {
    if (!has_raw_bytes(path))
        return QDir::toNativeSeparators(path);
    // Goes name by name, so a UTF-8 folder above a GBK file is not itself read as GB 18030.
    QStringList names = path.split(u'/');
    for (QString& name : names)
        if (has_raw_bytes(name))
            name = readable_name(name);
    return QDir::toNativeSeparators(names.join(u'/'));
}

QStringList openable_paths(const QStringList& files, const QString& folder) {
    // A single raw name is enough to give every file in the list a link, the UTF-8 ones included.
    if (std::none_of(files.begin(), files.end(), has_raw_bytes))
        return files;
    QStringList links;
    for (const QString& file : files) {
        const QString absolute = absolute_file_name(file);
        // The shown path starts with a slash on Linux, and cleanPath merges the doubled one:
        // "/v/b.mp4" under "/tmp/x" becomes "/tmp/x/names/v/b.mp4".
        const QString link = QDir::cleanPath(folder + u"/names/"_s + display_path(absolute));
        // Stays empty only when the link was made; the order matters, as the parent folders must
        // exist before the link.
        QString reason;
        if (!QDir().mkpath(QFileInfo(link).absolutePath()))
            reason = u"无法创建文件夹"_s;
        else if (QFileInfo(link).isSymLink())
            reason = u"列表中的另一个文件显示为同一个名称"_s;
        else
            reason = link_alias(absolute, link);
        // Links made for earlier files stay in `folder` when this throws.
        if (!reason.isEmpty())
            throw FileError(u"无法打开文件 %1：%2"_s.arg(display_path(file), reason).toStdString());
        links << QDir::toNativeSeparators(link);
    }
    return links;
}

OpenablePath::OpenablePath(const QString& path) : path_(path) {
    if (!has_raw_bytes(path))
        return;
    // Held as a member so that the link lasts as long as this object; if linking throws, the
    // member is destroyed as the constructor unwinds.
    links_ = std::make_unique<PrivateTempFolder>();
    path_ = openable_paths({path}, links_->path()).value(0);
}

// Defined here because the header only declares PrivateTempFolder, and unique_ptr needs the whole
// type to delete it.
OpenablePath::~OpenablePath() = default;

QStringList raw_arguments(int argc, char* argv[]) {
#if defined(Q_OS_WIN)
    // Windows passes the arguments as UTF-16; Qt keeps them whole.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    // Needs the QCoreApplication object to exist already.
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decode_file_name(QByteArray(argv[i]));
    return arguments;
#endif
}

} // namespace korvel
