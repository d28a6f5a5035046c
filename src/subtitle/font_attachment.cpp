#include "subtitle/font_attachment.h"

#include "base/file_system.h"
#include "base/platform.h"
#include "base/safe_save.h"
#include "fonts/font_embedding.h"
#include "fonts/font_family.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <QDateTime>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

inline constexpr char16_t SUBSET_FOLDER[] = u"TS_fonts_subset";

// The text of a Dialogue line: what follows its ninth comma.
QByteArray dialogue_text(const QByteArray& line) {
    int commas = 0;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == ',' && ++commas == 9)
            return line.sliced(i + 1);
    return {};
}

void add_shown_characters(const QString& text, std::set<char32_t>& into) {
    bool in_override = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (in_override) {
            in_override = c != u'}';
            continue;
        }
        if (c == u'{') {
            in_override = true;
            continue;
        }
        // \N and \n break the line, \h is a space that does not.
        if (c == u'\\' && i + 1 < text.size() && QStringView(u"Nnh").contains(text[i + 1])) {
            ++i;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            into.insert(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            into.insert(c.unicode());
        }
    }
}

// The subset's place: a folder named by the font and the characters, holding the file under the
// font's own name, so that the attachment keeps it.
QString subset_path(const QString& temp_dir, const QString& font_path,
                    const std::vector<char32_t>& characters) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(font_path.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    for (const char32_t c : characters)
        hash.addData(QString::number(c).toUtf8() + ',');
    const QString key = QString::fromLatin1(hash.result().toHex().left(20));
    return QDir(temp_dir).filePath(QString::fromUtf16(SUBSET_FOLDER) + u'/' + key + u'/' +
                                   QFileInfo(font_path).fileName());
}

// The subset, written once per run (later files find it); a worker never sees a half file, since
// it appears under its name only when complete.
void write_subset(const QString& path, const QByteArray& font, int face_index,
                  const std::vector<char32_t>& characters) {
    const QByteArray subset = subset_font(font, face_index, characters);
    safe_mkdir(QFileInfo(path).absolutePath());
    if (const QString reason = save_file_whole(path, subset, SaveAccess::Private);
        !reason.isEmpty())
        throw FileError(u"无法写入精简字体：%1（%2）"_s.arg(QDir::toNativeSeparators(path), reason)
                            .toStdString());
}

// The embedding rule of each font file the process has attached, kept while the file stays as it
// was: a run of a thousand files reads each font once, not a thousand times.
class PermissionCache {
public:
    EmbedPermission permission(const QString& font_path, int face_index) {
        const QFileInfo info(font_path);
        const Stamp stamp{info.size(), info.lastModified().toMSecsSinceEpoch(), face_index};
        {
            std::lock_guard lock(mutex_);
            if (const auto found = known_.find(font_path);
                found != known_.end() && found->second.first == stamp)
                return found->second.second;
        }
        const QByteArray font = read_bounded_file(font_path, FONT_FILE_LIMIT);
        EmbedPermission permission = embed_permission(font_fs_type(font, face_index));
        std::lock_guard lock(mutex_);
        known_[font_path] = {stamp, permission};
        return permission;
    }

private:
    struct Stamp {
        qint64 size;
        qint64 modified;
        int face;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::mutex mutex_;
    std::map<QString, std::pair<Stamp, EmbedPermission>> known_;
};

PermissionCache& permission_cache() {
    static PermissionCache cache;
    return cache;
}

// The characters a subset keeps: those the script shows and every digit, so that the files of a
// run, whose clocks differ in digits only, share one subset.
std::vector<char32_t> subset_characters(const QByteArray& ass) {
    std::vector<char32_t> characters = dialogue_characters(ass);
    for (char32_t digit = U'0'; digit <= U'9'; ++digit)
        characters.push_back(digit);
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    return characters;
}

} // namespace

QString font_mime_type(const QString& file_name) {
    const QString ext = path_extension(host_platform(), file_name).toLower();
    if (ext == u".ttf"_s || ext == u".ttc"_s)
        return u"application/x-truetype-font"_s;
    if (ext == u".otf"_s)
        return u"application/vnd.ms-opentype"_s;
    return {};
}

std::vector<char32_t> dialogue_characters(const QByteArray& ass) {
    std::set<char32_t> found{U' '};
    for (const QByteArray& line : ass.split('\n')) {
        if (line.startsWith("Dialogue:"))
            add_shown_characters(QString::fromUtf8(dialogue_text(line).trimmed()), found);
    }
    return {found.begin(), found.end()};
}

AttachmentPlan plan_font_attachment(const QString& font_path, const QByteArray& ass,
                                    const QString& temp_dir) {
    const QString file_name = QFileInfo(font_path).fileName();
    const QString mime = font_mime_type(file_name);
    if (mime.isEmpty())
        return {std::nullopt, u"播放器不加载这种格式的字体"_s};
    try {
        // The output's family name is read from the file's first face.
        const int face_index = 0;
        const EmbedPermission permission = permission_cache().permission(font_path, face_index);
        if (permission.rule == EmbedRule::Refused)
            return {std::nullopt, permission.reason};
        if (permission.rule == EmbedRule::Whole)
            return {FileAttachment{font_path, file_name, mime}, {}};
        const std::vector<char32_t> characters = subset_characters(ass);
        const QString path = subset_path(temp_dir, font_path, characters);
        if (QFileInfo(path).size() <= 0)
            write_subset(path, read_bounded_file(font_path, FONT_FILE_LIMIT), face_index,
                         characters);
        return {FileAttachment{path, file_name, mime}, {}};
    } catch (const std::exception& e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

QString system_default_font_file(const std::function<QString(const QString&)>& find_by_file_name) {
    for (const QString& name : {u"msyh.ttc"_s, u"msyh.ttf"_s})
        if (QString path = find_by_file_name(name); !path.isEmpty())
            return path;
    return {};
}

} // namespace korvel
