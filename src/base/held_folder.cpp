/*
 * Makes and recognises the random names of work folders and remembers which sweeps this process
 * has begun.
 */
#include "base/held_folder.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// Naming and recognition share this alphabet and the length below; changing either leaves older
// folders unrecognised.
const QString name_letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;
constexpr int NAME_LETTERS = 6;

} // namespace

QString new_work_folder_name(const QString& prefix) {
    QString name = prefix;
    for (int i = 0; i < NAME_LETTERS; ++i)
        name += name_letters[static_cast<qsizetype>(
            QRandomGenerator::global()->bounded(static_cast<quint32>(name_letters.size())))];
    return name;
}

// "korvel-aB3x9Z" fits the prefix "korvel-": 7 + 6 characters.
bool is_work_folder_name(const QString& name, const QString& prefix) {
    if (name.size() != prefix.size() + NAME_LETTERS || !name.startsWith(prefix))
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](QChar c) { return name_letters.contains(c); });
}

bool first_sweep(const QString& key) {
    static std::mutex lock;
    static QSet<QString> swept;
    const std::lock_guard guard(lock);
    // The key is noted before the caller sweeps, so of several threads exactly one gets true.
    if (swept.contains(key))
        return false;
    swept.insert(key);
    return true;
}

} // namespace korvel
