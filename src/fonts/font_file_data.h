#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace korvel {

// The bytes of a font file, mapped into memory (or read when mapping is refused). FreeType reads
// the font from here, which also opens paths that the system's narrow file names cannot spell.
class FontFileData {
public:
    // Nothing when the file is no regular file, cannot be opened, is empty or is larger than
    // the font files' limit; `failure` then receives why, when given.
    static std::unique_ptr<FontFileData> open(const QString& path, QString* failure = nullptr);

    const unsigned char* data() const { return data_; }
    qint64 size() const { return size_; }

private:
    std::unique_ptr<QFile> file_;
    QByteArray copy_;
    const unsigned char* data_ = nullptr;
    qint64 size_ = 0;
};

} // namespace korvel
