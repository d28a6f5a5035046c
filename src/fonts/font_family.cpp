#include "fonts/font_family.h"

#include "fonts/font_file_data.h"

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

} // namespace

QString font_family_name(const QString& path, int pixel_size) {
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

} // namespace korvel
