/*
 * Opens a font file within the size limit and exposes its bytes: mapped when possible, otherwise
 * read into copy_. data_ points into whichever holds them, so the pointer is valid only while the
 * object lives. A failure returns null and fills the caller's text, if one was given.
 */
#include "fonts/font_file_data.h"

#include "base/file_system.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

void note_failure(QString* failure, const QString& path, const QString& reason) {
    if (failure != nullptr)
        *failure = u"无法读取字体文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

std::unique_ptr<FontFileData> FontFileData::open(const QString& path, QString* failure) {
    auto data = std::make_unique<FontFileData>();
    try {
        data->file_ = open_bounded_file(path, FONT_FILE_LIMIT);
    } catch (const FileReadError& e) {
        if (failure != nullptr)
            *failure = QString::fromUtf8(e.what());
        return nullptr;
    }
    data->size_ = data->file_->size();
    if (data->size_ <= 0) {
        note_failure(failure, path, u"文件是空的"_s);
        return nullptr;
    }
    // The mapping belongs to the open QFile, so file_ is kept as a member.
    data->data_ = data->file_->map(0, data->size_);
    if (data->data_ == nullptr) {
        data->copy_ = data->file_->readAll();
        // A short read is a failure, so size_ matches the bytes behind data_.
        if (data->copy_.size() != data->size_) {
            note_failure(failure, path, data->file_->errorString());
            return nullptr;
        }
        data->data_ = reinterpret_cast<const unsigned char*>(data->copy_.constData());
    }
    return data;
}

} // namespace korvel
