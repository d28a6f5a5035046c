#pragma once

#include "timetext/instant.h"

#include <QString>

#include <stdexcept>

namespace korvel {

// A text that is no date-time; what() is "无法解析时间：" and the text in quotes.
class TimeParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a start time as the user writes it. The text is trimmed, then tried against a fixed list
// of layouts ("2024-05-13 08:30:05", "2024/05/13 08:30", "20240513_083005", "08:30",
// "2024年05月13日", ...), then read as ISO 8601. Fields a layout lacks take 1900-01-01 00:00:00.
// Throws TimeParseError.
Instant dtparse(const QString& text);

} // namespace korvel
