/*
 * Turns a placement's flags into one warning, with oversize taking precedence.
 */
#include "render/stamp_placement.h"

using namespace Qt::StringLiterals;

namespace korvel {

QString placement_warning(const StampPlacement& placed, const QString& name, int width,
                          int height) {
    const QString picture = u"%1×%2"_s.arg(width).arg(height);
    // The two-argument arg() substitutes in one pass, so "%2" inside a file name stays literal.
    if (placed.larger_than_frame)
        return u"文件 %1 的时间戳比画面（%2）大，超出画面的部分不会显示。"_s.arg(name, picture);
    if (placed.pulled_inside)
        return u"文件 %1 的时间戳位置超出画面（%2），已移入画面内。"_s.arg(name, picture);
    return {};
}

} // namespace korvel
