/*
 * Builds the font lists on offer from the files found in the font folders, and maps between a
 * font's name and its path. A scan names each file after its file name, keeps the first of each
 * name, sorts the fonts into three groups, orders each group by code point and joins them behind
 * the system default. The shorter Chinese list is normally the front part of the full one, which
 * is why the order of joining matters. Catalogues are passed as values: adding a font returns a
 * changed copy and leaves the given one alone.
 */
#include "fonts/font_catalogue.h"

#include "base/platform.h"
#include "fonts/font_folders.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cstddef>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Substrings of well-known Chinese font families, matched without regard to case.
const std::array<QString, 23>& recommended_keywords() {
    // Built once, on the first call. The order of the entries does not affect the result, as a
    // match with any of them puts a font in the same group.
    static const std::array<QString, 23> keywords{u"微软雅黑"_s,
                                                  u"Microsoft YaHei"_s,
                                                  u"MSYH"_s,
                                                  u"宋体"_s,
                                                  u"SimSun"_s,
                                                  u"黑体"_s,
                                                  u"SimHei"_s,
                                                  u"等线"_s,
                                                  u"DengXian"_s,
                                                  u"仿宋"_s,
                                                  u"FangSong"_s,
                                                  u"楷体"_s,
                                                  u"KaiTi"_s,
                                                  u"思源黑体"_s,
                                                  u"Source Han Sans"_s,
                                                  u"Noto Sans CJK"_s,
                                                  u"思源宋体"_s,
                                                  u"Source Han Serif"_s,
                                                  u"Noto Serif CJK"_s,
                                                  u"PingFang"_s,
                                                  u"苹方"_s,
                                                  u"VonwaonBitmap"_s,
                                                  u"Vonwaon"_s};
    return keywords;
}

// Looks only at the block U+4E00 to U+9FFF. Kana, Hangul and ideographs beyond the basic plane do
// not count.
bool has_cjk_ideograph(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

void sort_by_name(FontChoices& fonts) {
    std::stable_sort(fonts.begin(), fonts.end(), [](const FontChoice& a, const FontChoice& b) {
        return code_point_less(a.display_name, b.display_name);
    });
}

FontChoice base_choice() {
    return {QString::fromUtf16(SYSTEM_DEFAULT_FONT), QString()};
}

// Replaces the path of the entry with the same name in place, or appends the pair.
void insert_or_update(FontChoices& list, const FontChoice& font) {
    // Names are compared exactly, case included. An updated entry keeps its position, and a new
    // one goes to the end, outside the sorted groups.
    for (FontChoice& entry : list) {
        if (entry.display_name == font.display_name) {
            entry.path = font.path;
            return;
        }
    }
    list.push_back(font);
}

} // namespace

QString font_display_name(const QString& path) {
    return split_extension(path_basename(host_platform(), path)).stem;
}

bool has_font_extension(const QString& file_name) {
    static const QStringList extensions{u".ttf"_s, u".otf"_s, u".ttc"_s,
                                        u".TTF"_s, u".OTF"_s, u".TTC"_s};
    return extensions.contains(split_extension(file_name).extension);
}

FontGroup classify_font(const QString& display_name) {
    const QString name = display_name.toLower();
    // The keywords are tried before the ideograph test, since many of them contain ideographs
    // themselves. "msyhbd" contains "msyh" and is Recommended, "华文行楷" matches no keyword and is
    // Chinese, and "Arial" is Other.
    for (const QString& keyword : recommended_keywords())
        if (name.contains(keyword.toLower()))
            return FontGroup::Recommended;
    return has_cjk_ideograph(display_name) ? FontGroup::Chinese : FontGroup::Other;
}

bool code_point_less(const QString& a, const QString& b) {
    // At the first differing UTF-16 unit, surrogates (which encode code points above U+FFFF) are
    // moved above the rest of the basic plane; that order is code-point order.
    const auto rank = [](char16_t unit) -> unsigned {
        // Units from E000 to FFFF move down to D800 to F7FF, and surrogates move up to F800 to
        // FFFF, so no two units share a rank. U+FF01 ranks F701 and sorts before U+1F600, whose
        // first unit D83D ranks F83D; the raw units would compare the other way round.
        if (unit >= 0xE000)
            return unit - 0x800u;
        if (unit >= 0xD800)
            return unit + 0x2000u;
        return unit;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return rank(a[i].unicode()) < rank(b[i].unicode());
    // One text is the start of the other, or they are equal. The shorter comes first, and equal
    // texts give false, as a sort's comparison must.
    return a.size() < b.size();
}

FontCatalogue catalogue_from_fonts(const FontChoices& found) {
    FontChoices recommended;
    FontChoices chinese;
    FontChoices other;
    QSet<QString> seen;
    for (const FontChoice& font : found) {
        // A later file with a name already seen is dropped along with its path, so the order of
        // the input decides which file a name stands for.
        if (seen.contains(font.display_name))
            continue;
        seen.insert(font.display_name);
        switch (classify_font(font.display_name)) {
        case FontGroup::Recommended:
            recommended.push_back(font);
            break;
        case FontGroup::Chinese:
            chinese.push_back(font);
            break;
        case FontGroup::Other:
            other.push_back(font);
            break;
        }
    }
    sort_by_name(recommended);
    sort_by_name(chinese);
    sort_by_name(other);

    FontCatalogue catalogue;
    // Added after the sorting, so that the system default stays at the top.
    catalogue.all.push_back(base_choice());
    catalogue.all.insert(catalogue.all.end(), recommended.begin(), recommended.end());
    catalogue.all.insert(catalogue.all.end(), chinese.begin(), chinese.end());
    catalogue.all.insert(catalogue.all.end(), other.begin(), other.end());
    // Without any Chinese font the short list would hold the system default alone, so it offers
    // everything instead.
    if (recommended.empty() && chinese.empty()) {
        catalogue.cn = catalogue.all;
    } else {
        // The 1 counts the system default. With 2 recommended and 3 Chinese fonts the count is 6,
        // and the first six entries of the full list are copied.
        const auto cn_count = static_cast<std::ptrdiff_t>(1 + recommended.size() + chinese.size());
        catalogue.cn.assign(catalogue.all.begin(), catalogue.all.begin() + cn_count);
    }
    return catalogue;
}

FontCatalogue scan_fonts_dir(const FontFolders& folders) {
    FontChoices found;
    walk_font_files(folders, [&found](const QString& path) {
        found.push_back({font_display_name(path), path});
    });
    return catalogue_from_fonts(found);
}

// The reference points into the given catalogue, which must outlive its use.
const FontChoices& font_choices_on_offer(const FontCatalogue& catalogue, bool cn_only) {
    return cn_only ? catalogue.cn : catalogue.all;
}

FontCatalogue add_picked_font(const FontCatalogue& catalogue, const QString& path) {
    const QString name = font_display_name(path);
    if (name.isEmpty())
        throw FontNameError("无法识别字体文件名称");
    FontCatalogue result = catalogue;
    insert_or_update(result.all, {name, path});
    // A picked "VonwaonBitmap-12px" goes into both lists, a picked "msyh" only into the full one.
    if (name.toLower().contains(u"vonwaon"_s))
        insert_or_update(result.cn, {name, path});
    return result;
}

QString font_path_from_choice(const FontChoices& on_offer, const QString& choice) {
    // The match is exact, so "MSYH" does not find an entry called "msyh" and comes back as it was
    // typed.
    for (const FontChoice& font : on_offer)
        if (font.display_name == choice)
            return font.path;
    return choice;
}

} // namespace korvel
