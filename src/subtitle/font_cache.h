#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace korvel {

inline constexpr char16_t FONT_CACHE_FOLDER[] = u"TS_fonts_cache";

// The cache copy's name for a font file given by its absolute path in the system's own notation:
// "font_", the first ten hex digits of the MD5 of the path's UTF-8 bytes, and the path's
// extension in lower case (".ttf" when it has none).
QString font_cache_name(const QString& absolute_font_path);

// Copies the font file into the font cache folder inside temp_dir, a run's private folder (once;
// an empty copy left by an interrupted run is made again) and gives that folder, for the ass
// filter's fontsdir. The copy appears under its name only when complete, so a worker never hands
// FFmpeg a half file while another is still copying. A font that is no regular file or is larger
// than the font files' limit is refused before anything is copied: throws FileReadError. Other
// failures give the font's own folder, and nothing when even that cannot be formed.
std::optional<QString> prepare_libass_fontsdir(const QString& font_path, const QString& temp_dir);

// The preview's font folder: a private temporary folder of its own holding a copy of the chosen
// font file and nothing else, since libass loads every file of the folder it is given. A shared
// folder at a fixed place would let another local user plant fonts there first.
class PreviewFontFolder {
public:
    PreviewFontFolder();
    ~PreviewFontFolder();
    PreviewFontFolder(const PreviewFontFolder&) = delete;
    PreviewFontFolder& operator=(const PreviewFontFolder&) = delete;

    // The folder holding the font's copy; a new folder replaces the old one when the font
    // changes. Throws FileError, FileReadError for a font that is refused as above.
    QString prepare(const QString& font_path);

private:
    struct Prepared;
    std::unique_ptr<Prepared> prepared_;
};

} // namespace korvel
