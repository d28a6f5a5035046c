#pragma once

#include "base/attachment.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvel {

// The MIME type players accept for the font file's extension; "" for a kind they do not load.
QString font_mime_type(const QString& file_name);

// Every character the events of a subtitle script show, the space among them, without the
// override blocks; each once, in ascending order.
std::vector<char32_t> dialogue_characters(const QByteArray& ass);

// The attachment of one output, or why the font stays out.
struct AttachmentPlan {
    std::optional<FileAttachment> attachment;
    QString refusal; // why there is none, as the user reads it; "" when there is one
};

// The font file as an output whose subtitle script is `ass` carries it: cut down to the script's
// characters and the digits when the licence allows, into a folder of its own in the run's private
// folder `temp_dir` (one file per font and character set, which later files of the run reuse);
// whole when the licence forbids cutting; not at all when it forbids embedding or the file cannot
// be read. The attachment keeps the font file's name.
AttachmentPlan plan_font_attachment(const QString& font_path, const QByteArray& ass,
                                    const QString& temp_dir);

// The file of the font that the system default names (Microsoft YaHei), where the system has it:
// msyh.ttc, or msyh.ttf of older Windows, as `find_by_file_name` finds a font file by its name.
// "" where there is none; players then draw the default with a font of their own.
QString system_default_font_file(const std::function<QString(const QString&)>& find_by_file_name);

} // namespace korvel
