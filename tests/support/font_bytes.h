#pragma once

#include <QByteArray>

#include <cstdint>

namespace korvel::test {

inline constexpr char DEJAVU_SANS[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr char WQY_MICROHEI[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A copy of a plain (not collection) font whose OS/2 embedding bits read `fs_type`; the table's
// check sum is left stale, which font readers do not verify. Empty when the font has no OS/2.
inline QByteArray with_fs_type(QByteArray font, std::uint16_t fs_type) {
    const auto u16 = [&font](qsizetype at) {
        return (std::uint8_t(font[at]) << 8) | std::uint8_t(font[at + 1]);
    };
    const auto u32 = [&](qsizetype at) { return (std::uint32_t(u16(at)) << 16) | u16(at + 2); };
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        if (font.mid(record, 4) != "OS/2")
            continue;
        const qsizetype field = qsizetype(u32(record + 8)) + 8;
        font[field] = char(fs_type >> 8);
        font[field + 1] = char(fs_type & 0xFF);
        return font;
    }
    return {};
}

} // namespace korvel::test
