#pragma once

#include <QString>

#include <stdexcept>

namespace korvel {

// A gap text that is not hours:minutes:seconds; what() is "间隔格式应为 HH:MM:SS".
class GapFormatError : public std::runtime_error {
public:
    GapFormatError();
};

// Reads a gap written as hours:minutes:seconds into signed seconds. Each piece is a decimal
// integer with optional blanks around it and an optional sign; digits of any script and single
// underscores between digits are allowed; minutes and seconds may exceed 59 and any piece may be
// negative. Throws GapFormatError.
long long parse_gap(const QString& text);

} // namespace korvel
