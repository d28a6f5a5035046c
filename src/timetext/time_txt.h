#pragma once

#include "timetext/instant.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace korvel {

// A TXT time list that cannot be read at all; what() is the system's description.
class TimeListReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The trimmed, non-empty lines of a TXT time list. The bytes are decoded as UTF-8 (with or without
// a byte-order mark), else GB 18030, GBK or code page 936, else as UTF-8 with the undecodable bytes
// dropped. Every Unicode line break separates lines.
QStringList time_list_lines(const QByteArray& bytes);

// Full-width colon, slash and hyphen become ASCII; 年 and 月 become "-", 日 is dropped.
QString normalise_time_line(const QString& line);

// The start instants of a TXT file, one per non-empty line, in file order. A line without a date
// (year 1900 or earlier) takes today's date. Throws TimeParseError for the first line that is no
// date-time, TimeListReadError when the file cannot be read.
std::vector<Instant> parse_time_txt(const QString& path);
std::vector<Instant> parse_time_txt(const QString& path, QDate today);

} // namespace korvel
