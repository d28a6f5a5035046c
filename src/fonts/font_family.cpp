#include "fonts/font_family.h"

#include "fonts/font_file_data.h"

#include <QDateTime>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// FreeType objects may not be shared between threads, so every call has its own library.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

QString read_family_name(const QString& path, int pixel_size) {
    const auto fail = [&path](const QString& why) {
        return FontFileError(u"无法读取字体文件：%1（%2）"_s.arg(path, why).toStdString());
    };
    if (pixel_size <= 0)
        throw fail(u"字号 %1 无效"_s.arg(pixel_size));
    // The bytes must outlive the face that reads them.
    QString failure;
    const std::unique_ptr<FontFileData> data = FontFileData::open(path, &failure);
    if (data == nullptr)
        throw FontFileError(failure.toStdString());
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0)
        throw fail(u"字体引擎无法启动"_s);
    if (FT_New_Memory_Face(ft.library, data->data(), static_cast<FT_Long>(data->size()), 0,
                           &ft.face) != 0)
        throw fail(u"不是可读的字体"_s);
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixel_size)) != 0)
        throw fail(u"不支持字号 %1"_s.arg(pixel_size));
    return ft.face->family_name != nullptr ? QString::fromUtf8(ft.face->family_name) : QString();
}

// The family names read so far, each kept while its file keeps its size and modification time:
// a run names the font for every file, and reading a CJK font takes milliseconds.
class KnownFamilies {
public:
    std::optional<QString> find(const QString& path, int pixel_size, const QFileInfo& file) {
        std::lock_guard lock(mutex_);
        const auto found = known_.find({path, pixel_size});
        if (found == known_.end() || found->second.stamp != stamp_of(file))
            return std::nullopt;
        return found->second.family;
    }
    void keep(const QString& path, int pixel_size, const QFileInfo& file, const QString& family) {
        std::lock_guard lock(mutex_);
        known_[{path, pixel_size}] = {stamp_of(file), family};
    }

private:
    using Stamp = std::pair<qint64, qint64>;
    static Stamp stamp_of(const QFileInfo& file) {
        return {file.size(), file.lastModified().toMSecsSinceEpoch()};
    }
    struct Known {
        Stamp stamp;
        QString family;
    };
    std::mutex mutex_;
    std::map<std::pair<QString, int>, Known> known_;
};

KnownFamilies& known_families() {
    static KnownFamilies families;
    return families;
}

} // namespace

QString font_family_name(const QString& path, int pixel_size) {
    // The file's size and time are taken before it is read, so that a file replaced meanwhile is
    // read again next time.
    const QFileInfo file(path);
    if (std::optional<QString> family = known_families().find(path, pixel_size, file))
        return std::move(*family);
    QString family = read_family_name(path, pixel_size);
    known_families().keep(path, pixel_size, file, family);
    return family;
}

} // namespace korvel
