#pragma once

#include "gui/dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace korvel::test {

// A message box or chooser the program opened.
struct Shown {
    QString kind; // info, warning, error, ask, files, file, folder, colour, text
    QString title;
    QString text; // the message, the prompt, or the filters joined by ";;"
};

// Answers every box and chooser from queues the test fills; an empty queue answers as a person who
// cancels (and "yes" to questions unless told otherwise).
class ScriptedDialogs : public Dialogs {
public:
    std::vector<Shown> shown;
    std::deque<QStringList> files_answers;
    std::deque<QString> file_answers;
    std::deque<QString> folder_answers;
    std::deque<QString> colour_answers;
    std::deque<std::optional<QString>> text_answers;
    bool yes = true;
    // Called as a message box opens, before it is answered: a test may look at the window then,
    // or keep the box up a while as a person who does not click at once.
    std::function<void(const Shown&)> on_box;

    void info(QWidget*, const QString& t, const QString& x) override { box(u"info", t, x); }
    void warning(QWidget*, const QString& t, const QString& x) override { box(u"warning", t, x); }
    void error(QWidget*, const QString& t, const QString& x) override { box(u"error", t, x); }
    bool ask_yes_no(QWidget*, const QString& t, const QString& x) override {
        note(u"ask", t, x);
        return yes;
    }
    QStringList pick_files(QWidget*, const QString& t, const QList<FileFilter>& f) override {
        note(u"files", t, filters_text(f));
        return take(files_answers);
    }
    QString pick_file(QWidget*, const QString& t, const QList<FileFilter>& f) override {
        note(u"file", t, filters_text(f));
        return take(file_answers);
    }
    QString pick_folder(QWidget*, const QString& t) override {
        note(u"folder", t, QString());
        return take(folder_answers);
    }
    QString pick_colour(QWidget*, const QString& t, const QString& initial) override {
        note(u"colour", t, initial);
        return take(colour_answers);
    }
    std::optional<QString> ask_text(QWidget*, const QString& t, const QString& prompt,
                                    const QString& initial) override {
        note(u"text", t, prompt + u'|' + initial);
        if (text_answers.empty())
            return std::nullopt;
        // Taken apart, not copied whole: g++ 12 warns about copying an optional QString.
        const bool cancelled = !text_answers.front().has_value();
        QString text = cancelled ? QString() : *text_answers.front();
        text_answers.pop_front();
        if (cancelled)
            return std::nullopt;
        return text;
    }

    // The boxes shown, as "kind|title|text", and forgets them.
    QStringList take_shown() {
        QStringList lines;
        for (const Shown& s : shown)
            lines << s.kind + u'|' + s.title + u'|' + s.text;
        shown.clear();
        return lines;
    }

private:
    void box(const char16_t* kind, const QString& title, const QString& text) {
        note(kind, title, text);
        if (on_box)
            on_box(shown.back());
    }
    void note(const char16_t* kind, const QString& title, const QString& text) {
        shown.push_back({QString::fromUtf16(kind), title, text});
    }
    static QString filters_text(const QList<FileFilter>& filters) {
        QStringList parts;
        for (const FileFilter& f : filters)
            parts << f.name + QStringLiteral(u" (") + f.patterns.join(u' ') + u')';
        return parts.join(QStringLiteral(u";;"));
    }
    template <typename T> static T take(std::deque<T>& queue) {
        if (queue.empty())
            return T{};
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

} // namespace korvel::test
