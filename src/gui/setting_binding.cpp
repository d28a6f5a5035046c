/*
 * Ties a control to a SettingVar in both directions. What the user does arrives through signals
 * such as textEdited, clicked and activated, and their handlers write the setting. The way back
 * runs through follow(), which registers a listener on the setting and also shows the present
 * value once at binding. Handlers and listeners hold the setting by reference, so it must outlive
 * the controls. Most bindings compare before they update a control, because the user's own edit
 * can come back to the same field through the listener.
 */
#include "gui/setting_binding.h"

#include "base/setting_values.h"
#include "base/settings.h"
#include "gui/text_spin_box.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The colour of a value that cannot be read, as the input list marks an unreadable file.
constexpr QRgb UNREADABLE_COLOUR = 0xB00020;

// Listeners live as long as the setting; the control may go first.
template <typename Widget, typename Show> void follow(Widget* widget, SettingVar& var, Show show) {
    QPointer<Widget> guarded(widget);
    var.add_listener([guarded, &var, show] {
        if (guarded) {
            // The block covers the widget's own signals, not those of a child such as a combo
            // box's line edit. Those bindings listen to textEdited, which a text set by the
            // program does not emit, so nothing is written back.
            const QSignalBlocker blocker(guarded.data());
            show(guarded.data(), var);
        }
    });
    // Shows the present value now, without waiting for a change of the setting to call the
    // listener.
    const QSignalBlocker blocker(widget);
    show(widget, var);
}

// Compares values, not spellings: for a setting of 4.0 the texts "4" and "4.0" both count as
// equal. A reading that throws SettingReadError counts as different.
bool means_value(const SettingVar& var, const QString& text) {
    try {
        return read_value(var.type(), text) == var.value();
    } catch (const SettingReadError&) {
        return false;
    }
}

class ColourValidator : public QValidator {
public:
    ColourValidator(QObject* parent, const SettingVar& var) : QValidator(parent), var_(var) {}
    State validate(QString& input, int&) const override {
        static const QRegularExpression partial(u"^\\s*#?[0-9A-Fa-f]{0,6}\\s*$"_s);
        if (is_colour_text(input))
            return Acceptable;
        // Up to six hex digits, with or without "#", may stand while the user types, and so may an
        // empty field. Another character, as in "#12G", makes the text Invalid, and the line edit
        // refuses the keystroke.
        return partial.match(input).hasMatch() ? Intermediate : Invalid;
    }
    // QLineEdit calls this when Return is pressed or the focus leaves while the text is not
    // Acceptable. Unfinished text is not written by bind_colour_edit, so the setting still has the
    // earlier colour to put back.
    void fixup(QString& input) const override { input = var_.text(); }

private:
    const SettingVar& var_;
};

class KeyReleaseFilter : public QObject {
public:
    KeyReleaseFilter(QObject* parent, std::function<void()> fn)
        : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease)
            fn_();
        // Returning false passes the event on, so the widget still handles the key itself.
        return false;
    }

private:
    std::function<void()> fn_;
};

} // namespace

void bind_line_edit(QLineEdit* edit, SettingVar& var) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [&var](const QString& t) { var.set(t); });
    follow(edit, var, [](QLineEdit* e, const SettingVar& v) {
        // setText moves the cursor to the end. Without this comparison, typing in the middle of
        // the text would throw the cursor there as soon as the listener answered the edit.
        if (e->text() != v.text())
            e->setText(v.text());
    });
}

void bind_colour_edit(QLineEdit* edit, SettingVar& var) {
    edit->setValidator(new ColourValidator(edit, var));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [&var](const QString& t) {
        if (is_colour_text(t))
            var.set(t);
    });
    follow(edit, var, [](QLineEdit* e, const SettingVar& v) {
        if (e->text() != v.text())
            e->setText(v.text());
    });
}

void bind_check_box(QCheckBox* box, SettingVar& var) {
    QObject::connect(box, &QCheckBox::clicked, box, [&var](bool on) { var.set_bool(on); });
    follow(box, var, [](QCheckBox* b, const SettingVar& v) { b->setChecked(v.get_bool()); });
}

void bind_radio(QRadioButton* button, SettingVar& var, std::function<bool()> is_on,
                std::function<void()> write) {
    // The setting is written on a click and not on toggled, so a button that loses its check to a
    // sibling writes nothing.
    QObject::connect(button, &QRadioButton::clicked, button, std::move(write));
    follow(button, var, [is_on = std::move(is_on)](QRadioButton* b, const SettingVar&) {
        const bool on = is_on();
        if (on == b->isChecked())
            return;
        // An exclusive button cannot be unchecked directly; a value of no button checks none.
        const bool exclusive = b->autoExclusive();
        // Exclusivity stays on for checking, so that Qt unchecks the sibling buttons, and is
        // lifted just for the moment of unchecking.
        b->setAutoExclusive(on && exclusive);
        b->setChecked(on);
        b->setAutoExclusive(exclusive);
    });
}

void bind_indexed_combo(QComboBox* combo, SettingVar& var, const QStringList& labels,
                        std::function<void(int)> write, std::function<int()> index) {
    // The items must be in place before follow() shows the setting, since setCurrentIndex can
    // select only an item that exists. An index of -1 leaves nothing selected.
    combo->addItems(labels);
    QObject::connect(combo, &QComboBox::activated, combo, std::move(write));
    follow(combo, var, [index = std::move(index)](QComboBox* c, const SettingVar&) {
        c->setCurrentIndex(index());
    });
}

void bind_combo(QComboBox* combo, SettingVar& var) {
    QObject::connect(combo, &QComboBox::activated, combo,
                     [combo, &var](int index) { var.set(combo->itemText(index)); });
    // The signals are chosen once, here, so a caller must make the box editable before binding it.
    if (combo->isEditable()) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                         [&var](const QString& t) { var.set(t); });
    }
    follow(combo, var, [](QComboBox* c, const SettingVar& v) {
        if (c->isEditable()) {
            if (c->currentText() != v.text())
                c->setEditText(v.text());
        } else {
            // findText gives -1 for a text that is not among the items, and the box then shows no
            // choice rather than a wrong one.
            c->setCurrentIndex(c->findText(v.text()));
        }
    });
}

void bind_combo_default_first(QComboBox* combo, SettingVar& var) {
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Maps the field's text to the setting's. The first item is looked up at each call, so its
    // name may change after binding. The box must already be editable, as its line edit is used
    // below.
    const auto setting_text = [combo](const QString& shown) {
        return shown == combo->itemText(0) ? QString() : shown;
    };
    QObject::connect(combo, &QComboBox::activated, combo, [combo, &var, setting_text](int index) {
        var.set(setting_text(combo->itemText(index)));
    });
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                     [&var, setting_text](const QString& t) { var.set(setting_text(t)); });
    follow(combo, var, [setting_text](QComboBox* c, const SettingVar& v) {
        // A field that already means the setting stays as it is: an emptied field keeps its
        // cursor rather than jumping to the default's name.
        if (setting_text(c->currentText()) == v.text())
            return;
        const int index = v.text().isEmpty() ? 0 : c->findText(v.text(), Qt::MatchExactly);
        if (index >= 0)
            c->setCurrentIndex(index);
        else
            c->setEditText(v.text());
    });
}

void mark_unreadable(QWidget* shown, QLineEdit* edit, SettingVar& var, ProblemFn problem) {
    // The tooltip is taken once, at binding, so a caller must set it before this call.
    const QString tip = shown->toolTip();
    QAction* sign = edit->addAction(shown->style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                    QLineEdit::TrailingPosition);
    follow(shown, var, [tip, sign, problem = std::move(problem)](QWidget* w, const SettingVar& v) {
        const QString text = problem(v.text());
        const bool bad = !text.isEmpty();
        sign->setVisible(bad);
        sign->setToolTip(text);
        w->setToolTip(bad ? text + u'\n' + tip : tip);
        w->setAccessibleDescription(text);
        // A fresh palette sets no colours of its own, so applying it without the red gives the
        // widget its inherited colours back.
        QPalette palette;
        // The Disabled group is left out, so a disabled field keeps its grey text even with a
        // problem.
        if (bad)
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                palette.setColor(group, QPalette::Text, QColor(UNREADABLE_COLOUR));
        w->setPalette(palette);
    });
}

void bind_spin(TextSpinBox* spin, SettingVar& var) {
    QObject::connect(spin, &TextSpinBox::text_typed, spin,
                     [&var](const QString& t) { var.set(t); });
    QObject::connect(spin, &TextSpinBox::stepped, spin,
                     [spin, &var] { var.set(spin->text_value()); });
    follow(spin, var, [](TextSpinBox* s, const SettingVar& v) {
        // The field keeps what is being typed while it means the value ("4." or "4" for 4.0).
        if (!means_value(v, s->text_value()))
            s->set_text_value(v.text());
    });
}

void on_key_release(QWidget* widget, std::function<void()> fn) {
    // The widget is the filter's parent and deletes it.
    widget->installEventFilter(new KeyReleaseFilter(widget, std::move(fn)));
}

int chars_width(const QWidget* widget, int chars) {
    // The width of "0" is the unit, as in the character widths the layout was drawn with.
    return widget->fontMetrics().horizontalAdvance(u'0') * chars;
}

namespace {

// Room for the frame, and for the arrows of spin boxes and combo boxes.
int chrome_width(const QWidget* widget) {
    const bool has_arrows =
        qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
    // The hint's height stands in for the width of the arrow area, which grows with the font;
    // other widgets get 8 pixels.
    return has_arrows ? widget->sizeHint().height() : 8;
}

} // namespace

void set_width_chars(QWidget* widget, int chars) {
    // With a "0" 7 pixels wide, 20 characters in a line edit give 7 * 20 + 8 = 148 pixels. The
    // font is read at this call, so a later change of font does not resize the widget.
    widget->setFixedWidth(chars_width(widget, chars) + chrome_width(widget));
}

void set_min_width_chars(QWidget* widget, int chars) {
    widget->setMinimumWidth(chars_width(widget, chars) + chrome_width(widget));
}

} // namespace korvel
