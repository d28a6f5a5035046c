#include "gui/probe_memo.h"

namespace korvel {

std::shared_ptr<const ProbeInfo> ProbeMemo::get(const QString& listed,
                                                const std::function<ProbeInfo()>& probe) {
    const std::optional<SourceStamp> stamp = source_stamp(listed);
    std::promise<std::shared_ptr<const ProbeInfo>> promise;
    {
        const std::lock_guard guard(lock_);
        const auto found = known_.constFind(listed);
        // A file that cannot be stated is probed each time: it may be readable next time.
        if (stamp && found != known_.constEnd() && found->stamp == stamp) {
            const auto answer = found->answer;
            // Outside the lock: the probe that makes it may take a while.
            lock_.unlock();
            auto info = answer.get();
            lock_.lock();
            return info;
        }
        known_.insert(listed, Known{stamp, promise.get_future().share()});
        ++made_;
    }
    std::shared_ptr<const ProbeInfo> info;
    try {
        info = std::make_shared<const ProbeInfo>(probe());
    } catch (...) {
        // The next asker probes again; this one hears of the failure.
        {
            const std::lock_guard guard(lock_);
            known_.remove(listed);
        }
        promise.set_exception(std::current_exception());
        throw;
    }
    promise.set_value(info);
    return info;
}

int ProbeMemo::made() const {
    const std::lock_guard guard(lock_);
    return made_;
}

} // namespace korvel
