#pragma once

#include <QString>

#include <stdexcept>

namespace korvel {

// A font file that cannot be opened at a size; what() is the user's text.
class FontFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The family name of the first face of the font file, opened at the pixel size; "" when the font
// names no family. Safe to call from several threads at once. A name once read is kept while the
// file keeps its size and modification time. Throws FontFileError.
QString font_family_name(const QString& path, int pixel_size);

} // namespace korvel
