#include "fonts/font_file_data.h"

namespace korvel {

std::unique_ptr<FontFileData> FontFileData::open(const QString& path) {
    auto data = std::make_unique<FontFileData>();
    data->file_.setFileName(path);
    if (!data->file_.open(QIODevice::ReadOnly))
        return nullptr;
    data->size_ = data->file_.size();
    if (data->size_ <= 0)
        return nullptr;
    data->data_ = data->file_.map(0, data->size_);
    if (data->data_ == nullptr) {
        data->copy_ = data->file_.readAll();
        if (data->copy_.size() != data->size_)
            return nullptr;
        data->data_ = reinterpret_cast<const unsigned char*>(data->copy_.constData());
    }
    return data;
}

} // namespace korvel
