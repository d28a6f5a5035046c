#include "batch/temporary_output.h"

#include "base/file_system.h"
#include "batch/pipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

const QString lock_suffix = u".lock"_s;
// Tries before giving up on finding a free temporary name: only a crowd of runs gets near it.
constexpr int CLAIM_TRIES = 100;

// A lock that only a dead owner makes stale, never its age: a live encode may run for hours.
std::unique_ptr<QLockFile> lock_for(const QString& temporary) {
    auto lock = std::make_unique<QLockFile>(temporary + lock_suffix);
    lock->setStaleLockTime(0);
    return lock;
}

bool is_temporary_name(const QString& name) {
    static const QRegularExpression temporary(u"^.*\\.korvel-tmp-[0-9a-f]{8}(\\.[^.]+)?$"_s);
    return temporary.match(name).hasMatch();
}

// Takes the lock when its owner is gone (or there is none) and removes the temporary with it.
void remove_if_abandoned(const QString& temporary) {
    const std::unique_ptr<QLockFile> lock = lock_for(temporary);
    if (!lock->tryLock(0))
        return; // a live run writes it
    if (!QFileInfo(temporary).isDir())
        QFile::remove(temporary);
    lock->unlock();
}

} // namespace

ClaimedTemporary::ClaimedTemporary(const QString& final_path) {
    for (int i = 0; i < CLAIM_TRIES; ++i) {
        path_ = temporary_output_path(final_path);
        lock_ = lock_for(path_);
        if (lock_->tryLock(0)) {
            if (!QFileInfo::exists(path_))
                return;
            lock_->unlock(); // taken meanwhile
        } else if (lock_->error() != QLockFile::LockFailedError) {
            // No lock can be written here; ffmpeg will say what is wrong with the folder.
            lock_.reset();
            return;
        }
    }
    throw FileError(u"无法在输出文件夹中找到空闲的临时文件名：%1"_s
                        .arg(QDir::toNativeSeparators(QFileInfo(final_path).absolutePath()))
                        .toStdString());
}

ClaimedTemporary::~ClaimedTemporary() {
    QFile::remove(path_);
    if (lock_)
        lock_->unlock();
}

void remove_stale_temporaries(const QString& folder) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.endsWith(lock_suffix) && is_temporary_name(name.chopped(lock_suffix.size()))) {
            // The lock of a temporary already gone: kept only while its owner lives.
            const QString temporary = entry.filePath().chopped(lock_suffix.size());
            if (!QFileInfo(temporary).exists() && !QFileInfo(temporary).isSymLink())
                remove_if_abandoned(temporary);
        } else if (is_temporary_name(name)) {
            remove_if_abandoned(entry.filePath());
        }
    }
}

void remove_stale_temporaries_once(const QString& run_key, const QString& folder) {
    static std::mutex lock;
    static QSet<QString> swept;
    const QString key = run_key + u'\n' + QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    {
        const std::lock_guard guard(lock);
        if (swept.contains(key))
            return;
        swept.insert(key);
    }
    remove_stale_temporaries(folder);
}

} // namespace korvel
