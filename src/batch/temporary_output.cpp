#include "batch/temporary_output.h"

#include "base/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

const QString lock_suffix = u".lock"_s;

// Older versions wrote "NAME.korvel-tmp-XXXXXXXX.EXT" beside the output, with a lock file.
bool is_legacy_temporary(const QString& name) {
    static const QRegularExpression temporary(u"^.*\\.korvel-tmp-[0-9a-f]{8}(\\.[^.]+)?$"_s);
    return temporary.match(name).hasMatch();
}

bool is_own_file(const QFileInfo& entry) {
#ifdef Q_OS_UNIX
    return entry.isFile() && !entry.isSymLink() && entry.ownerId() == ::geteuid();
#else
    return entry.isFile() && !entry.isSymLink();
#endif
}

// A lock that only a dead owner makes stale, never its age: a live encode may run for hours.
std::unique_ptr<QLockFile> lock_for(const QString& temporary) {
    auto lock = std::make_unique<QLockFile>(temporary + lock_suffix);
    lock->setStaleLockTime(0);
    return lock;
}

// Takes the lock when its owner is gone (or there is none) and removes the temporary with it.
void remove_if_abandoned(const QString& temporary) {
    const std::unique_ptr<QLockFile> lock = lock_for(temporary);
    if (!lock->tryLock(0))
        return; // a live run writes it
    if (is_own_file(QFileInfo(temporary)))
        QFile::remove(temporary);
    lock->unlock();
}

void remove_legacy_temporaries(const QString& folder) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (!is_own_file(entry))
            continue;
        const QString name = entry.fileName();
        if (name.endsWith(lock_suffix) && is_legacy_temporary(name.chopped(lock_suffix.size()))) {
            // The lock of a temporary already gone: kept only while its owner lives.
            const QString temporary = entry.filePath().chopped(lock_suffix.size());
            if (!QFileInfo(temporary).exists() && !QFileInfo(temporary).isSymLink())
                remove_if_abandoned(temporary);
        } else if (is_legacy_temporary(name)) {
            remove_if_abandoned(entry.filePath());
        }
    }
}

} // namespace

ClaimedTemporary::ClaimedTemporary(std::shared_ptr<const HeldFolder> folder,
                                   const QString& final_name)
    : folder_(std::move(folder)), final_name_(final_name) {
    try {
        work_ = std::make_unique<WorkFolder>(folder_, QString::fromUtf16(WORK_FOLDER_PREFIX));
        path_ = work_->create_file(final_name);
    } catch (const FileError& e) {
        throw FileError(
            u"输出文件夹无法写入：%1（%2）"_s.arg(folder_->path(), QString::fromUtf8(e.what()))
                .toStdString());
    }
}

MoveResult ClaimedTemporary::move_into_place(bool overwrite) const {
    return work_->move_out(final_name_, *folder_, final_name_, overwrite);
}

void remove_stale_temporaries(const HeldFolder& folder) {
    remove_abandoned_work_folders(folder, QString::fromUtf16(WORK_FOLDER_PREFIX));
    remove_legacy_temporaries(folder.path());
}

void remove_stale_temporaries_once(const QString& run_key, const HeldFolder& folder) {
    if (first_sweep(run_key + u'\n' + QDir::cleanPath(folder.path())))
        remove_stale_temporaries(folder);
}

} // namespace korvel
