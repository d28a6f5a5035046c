#include "timetext/gap.h"

#include "timetext/unicode_text.h"

#include <QStringList>

#include <optional>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Larger pieces cannot make a gap that fits the calendar; refusing them keeps the sums exact.
constexpr long long LARGEST_PIECE = 1'000'000'000'000'000LL;
// The longest span there is: 999 999 999 days, less a microsecond.
constexpr long long LARGEST_GAP_SECONDS = 999'999'999LL * 86'400 + 86'399;
constexpr long long SMALLEST_GAP_SECONDS = -999'999'999LL * 86'400;

// The value of a decimal digit of any script, or -1.
int decimal_digit(char32_t c) {
    if (QChar::category(c) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(c);
}

// A decimal integer: blanks around it, an optional sign, digits with single underscores between
// them.
std::optional<long long> read_integer(const QString& piece) {
    const QString text = trim_white_space(piece);
    const std::u32string code_points = text.toStdU32String();
    size_t i = 0;
    bool negative = false;
    if (i < code_points.size() && (code_points[i] == U'+' || code_points[i] == U'-'))
        negative = code_points[i++] == U'-';
    long long value = 0;
    bool digit_before = false;
    for (; i < code_points.size(); ++i) {
        if (code_points[i] == U'_') {
            if (!digit_before || i + 1 == code_points.size())
                return std::nullopt;
            digit_before = false;
            continue;
        }
        const int digit = decimal_digit(code_points[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 10 + digit;
        if (value > LARGEST_PIECE)
            return std::nullopt;
        digit_before = true;
    }
    if (!digit_before)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

GapFormatError::GapFormatError() : std::runtime_error("间隔格式应为 HH:MM:SS") {}

long long parse_gap(const QString& text) {
    const QStringList pieces = trim_white_space(text).split(u':');
    if (pieces.size() != 3)
        throw GapFormatError();
    const auto hours = read_integer(pieces[0]);
    const auto minutes = read_integer(pieces[1]);
    const auto seconds = read_integer(pieces[2]);
    if (!hours || !minutes || !seconds)
        throw GapFormatError();
    const long long gap = *hours * 3600 + *minutes * 60 + *seconds;
    if (gap > LARGEST_GAP_SECONDS || gap < SMALLEST_GAP_SECONDS)
        throw GapFormatError();
    return gap;
}

} // namespace korvel
