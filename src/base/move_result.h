#pragma once

#include <QString>

#include <utility>

namespace korvel {

inline constexpr char16_t TARGET_TAKEN[] = u"同名文件已存在";

// How a move into place ended: the code is what callers react to, the reason is for people.
struct MoveResult {
    enum class Code { Moved, TargetTaken, Failed };
    Code code = Code::Moved;
    QString reason; // "" when moved; TARGET_TAKEN when the name was taken; else the system's
    bool moved() const { return code == Code::Moved; }
    static MoveResult target_taken() {
        return {Code::TargetTaken, QString::fromUtf16(TARGET_TAKEN)};
    }
    // Moved when `reason` is empty, else failed for that reason.
    static MoveResult from_reason(QString reason) {
        return reason.isEmpty() ? MoveResult{} : MoveResult{Code::Failed, std::move(reason)};
    }
    friend bool operator==(const MoveResult&, const MoveResult&) = default;
};

} // namespace korvel
