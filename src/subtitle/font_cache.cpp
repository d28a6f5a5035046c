#include "subtitle/font_cache.h"

#include "base/file_system.h"
#include "base/platform.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// UTF-8 of the text without the lone surrogates that UTF-8 cannot express.
QByteArray utf8_without_lone_surrogates(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
        } else if (!c.isSurrogate()) {
            clean += c;
        }
    }
    return clean.toUtf8();
}

// A complete copy with the source's times and permission bits, put in place by a rename. Throws
// FileReadError for a source that is refused before any byte is copied.
bool copy_into_place(const QString& source, const QString& target) {
    const std::unique_ptr<QFile> in = open_bounded_file(source, FONT_FILE_LIMIT);
    QTemporaryFile out(target + u".XXXXXX.part"_s);
    if (!out.open())
        return false;
    char buffer[1 << 16];
    qint64 total = 0;
    for (qint64 got = 0; (got = in->read(buffer, sizeof buffer)) != 0;) {
        total += got;
        // A file that grows while copied stops at the limit as well.
        if (got < 0 || total > FONT_FILE_LIMIT.max_bytes || out.write(buffer, got) != got)
            return false;
    }
    if (!out.flush())
        return false;
    const QFileInfo info(source);
    out.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    out.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    out.setPermissions(info.permissions());
    out.close();

    if (replace_file(out.fileName(), target).isEmpty()) {
        out.setAutoRemove(false);
        return true;
    }
    // Another worker may have put its complete copy there in the meantime.
    const QFileInfo placed(target);
    return placed.isFile() && placed.size() > 0;
}

} // namespace

QString font_cache_name(const QString& absolute_font_path) {
    const QByteArray digest =
        QCryptographicHash::hash(utf8_without_lone_surrogates(absolute_font_path),
                                 QCryptographicHash::Md5)
            .toHex()
            .left(10);
    // Either slash ends a folder name here, whatever the system.
    QString extension = path_extension(Platform::Windows, absolute_font_path).toLower();
    if (extension.isEmpty())
        extension = u".ttf"_s;
    return u"font_"_s + QString::fromLatin1(digest) + extension;
}

std::optional<QString> prepare_libass_fontsdir(const QString& font_path, const QString& temp_dir) {
    if (font_path.isEmpty())
        return std::nullopt;
    const QString absolute = QDir::cleanPath(QFileInfo(font_path).absoluteFilePath());
    const QString own_folder = QDir::toNativeSeparators(QFileInfo(absolute).path());
    const QString cache = QDir(temp_dir).filePath(QString::fromUtf16(FONT_CACHE_FOLDER));
    try {
        safe_mkdir(cache);
    } catch (const std::exception&) {
        return own_folder;
    }
    if (!QFileInfo::exists(absolute))
        return own_folder;
    const QString target =
        QDir(cache).filePath(font_cache_name(QDir::toNativeSeparators(absolute)));
    const QFileInfo existing(target);
    if (existing.isFile() && existing.size() > 0)
        return QDir::toNativeSeparators(cache);
    if (!copy_into_place(absolute, target))
        return own_folder;
    return QDir::toNativeSeparators(cache);
}

struct PreviewFontFolder::Prepared {
    QString font_path;
    PrivateTempFolder folder;
    QString fonts_dir;
};

PreviewFontFolder::PreviewFontFolder() = default;
PreviewFontFolder::~PreviewFontFolder() = default;

QString PreviewFontFolder::prepare(const QString& font_path) {
    if (prepared_ && prepared_->font_path == font_path)
        return prepared_->fonts_dir;
    prepared_.reset(); // the old copy goes with its folder
    auto prepared = std::make_unique<Prepared>();
    prepared->font_path = font_path;
    const QString cache = QDir(prepared->folder.path()).filePath(u"fonts"_s);
    safe_mkdir(cache);
    const QString absolute = QDir::cleanPath(QFileInfo(font_path).absoluteFilePath());
    const QString target =
        QDir(cache).filePath(font_cache_name(QDir::toNativeSeparators(absolute)));
    if (!copy_into_place(absolute, target))
        throw FileError(
            u"无法复制字体文件 %1 到预览的临时文件夹"_s.arg(QDir::toNativeSeparators(font_path))
                .toStdString());
    prepared->fonts_dir = QDir::toNativeSeparators(cache);
    prepared_ = std::move(prepared);
    return prepared_->fonts_dir;
}

} // namespace korvel
