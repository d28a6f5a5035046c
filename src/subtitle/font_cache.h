#pragma once

#include <QString>

#include <optional>

namespace korvel {

inline constexpr char16_t FONT_CACHE_FOLDER[] = u"TS_fonts_cache";

// The cache copy's name for a font file given by its absolute path in the system's own notation:
// "font_", the first ten hex digits of the MD5 of the path's UTF-8 bytes, and the path's
// extension in lower case (".ttf" when it has none).
QString font_cache_name(const QString& absolute_font_path);

// Copies the font file into the font cache folder inside temp_dir (once; an empty copy left by
// an interrupted run is made again) and gives that folder, for the ass filter's fontsdir. The
// copy appears under its name only when complete, so a worker never hands FFmpeg a half file
// while another is still copying. Never fails: without a cache copy it gives the font's own
// folder, and nothing when even that cannot be formed.
std::optional<QString> prepare_libass_fontsdir(const QString& font_path, const QString& temp_dir);
std::optional<QString> prepare_libass_fontsdir(const QString& font_path); // system temp folder

} // namespace korvel
