/*
 * Keeps the font catalogue and tells listeners which names are on offer and which is chosen. The
 * chosen font lives in the settings, not here, and the list is worked out anew from the catalogue
 * and the Chinese-only setting at each call. Both commands send the new list first, then adjust
 * the choice, then emit `changed`.
 */
#include "gui/font_panel.h"

#include "base/settings.h"
#include "gui/dialogs.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

bool cn_only(const Settings& settings) {
    return settings.var_font_cn_only.get_bool();
}

} // namespace

FontPanel::FontPanel(QWidget* window, Settings& settings, FontCatalogue catalogue, Dialogs& dialogs)
    : window_(window), settings_(settings), fonts_(std::move(catalogue)), dialogs_(dialogs) {}

const FontChoices& FontPanel::font_choices() const {
    return font_choices_on_offer(fonts_, cn_only(settings_));
}

QStringList FontPanel::offered_names() const {
    QStringList names;
    for (const FontChoice& choice : font_choices())
        names << choice.display_name;
    return names;
}

void FontPanel::show_font_choices() {
    emit offered_changed(offered_names(), settings_.var_time_font.text());
}

void FontPanel::on_toggle_font_cn_only() {
    show_font_choices();
    const QString chosen = settings_.var_time_font.text();
    const FontChoices& offered = font_choices();
    const bool listed = std::any_of(offered.begin(), offered.end(),
                                    [&](const FontChoice& c) { return c.display_name == chosen; });
    // Without this the setting would go on naming a font that the list no longer shows.
    if (!listed)
        settings_.var_time_font.set(QString::fromUtf16(SYSTEM_DEFAULT_FONT));
    emit changed();
}

void FontPanel::pick_font_file() {
    const QString path = dialogs_.pick_file(
        window_, u"选择字体文件"_s,
        {{u"字体文件"_s, {u"*.ttf"_s, u"*.otf"_s, u"*.ttc"_s}}, {u"所有文件"_s, {u"*"_s}}});
    if (path.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(path);
    try {
        // When this throws, the assignment does not happen: catalogue, list and choice stay as
        // they were.
        fonts_ = add_picked_font(fonts_, native);
    } catch (const FontNameError& e) {
        dialogs_.error(window_, u"错误"_s, QString::fromUtf8(e.what()));
        return;
    }
    // The list goes out while the setting still names the former font; the new name is set only
    // afterwards.
    show_font_choices();
    settings_.var_time_font.set(font_display_name(native));
    emit changed();
}

} // namespace korvel
