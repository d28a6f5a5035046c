// The font combo box's lists.
#include "app/app.h"

#include "gui/dialogs.h"
#include "gui/main_view.h"
#include "gui/stamp_frames.h"

#include <QComboBox>
#include <QDir>
#include <QMainWindow>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// A setting that get_bool cannot read counts as true, so a bad value does not stop the list from
// being built.
bool cn_only(const Settings& settings) {
    try {
        return settings.var_font_cn_only.get_bool();
    } catch (const SettingReadError&) {
        return true;
    }
}

} // namespace

const FontChoices& App::font_choices() const {
    return font_choices_on_offer(fonts_, cn_only(settings_));
}

// The blocker silences the combo while it is emptied and refilled, so no listener takes a
// half-built list for a choice of the user. clear() also drops the edit text, which is why it is
// put back from the setting at the end, even when the list does not hold that name.
void App::show_font_choices() {
    QComboBox* combo = view_->stamp->style->cbo_font;
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const FontChoice& choice : font_choices())
        combo->addItem(choice.display_name);
    combo->setEditText(settings_.var_time_font.text());
}

void App::on_toggle_font_cn_only() {
    show_font_choices();
    const QString chosen = settings_.var_time_font.text();
    const FontChoices& offered = font_choices();
    // A font chosen under the other list may be absent from this one; it then gives way to the
    // default.
    const bool listed = std::any_of(offered.begin(), offered.end(),
                                    [&](const FontChoice& c) { return c.display_name == chosen; });
    if (!listed)
        settings_.var_time_font.set(QString::fromUtf16(SYSTEM_DEFAULT_FONT));
    on_any_change();
}

void App::pick_font_file() {
    const QString path = dialogs_.pick_file(
        root_, u"选择字体文件"_s,
        {{u"字体文件"_s, {u"*.ttf"_s, u"*.otf"_s, u"*.ttc"_s}}, {u"所有文件"_s, {u"*"_s}}});
    if (path.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(path);
    // On FontNameError the assignment does not happen: fonts_ and the chosen font stay as they
    // were.
    try {
        fonts_ = add_picked_font(fonts_, native);
    } catch (const FontNameError& e) {
        dialogs_.error(root_, u"错误"_s, QString::fromUtf8(e.what()));
        return;
    }
    show_font_choices();
    settings_.var_time_font.set(font_display_name(native));
    on_any_change();
}

} // namespace korvel
