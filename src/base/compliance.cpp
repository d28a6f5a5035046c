/*
 * Holds the notice text and keeps the user's consent in a JSON state record.
 * `mark_notice_accepted` writes a flag, the version and a time; `notice_accepted` reads back the
 * flag and the version through two lenient helpers, so a value of an unexpected type counts as an
 * answer or as no consent.
 */
#include "base/compliance.h"

#include "base/settings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// 0, "", [] and {} count as false; the text "false" is not empty and so counts as true.
bool truthy(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    // The library's `empty()` is false for every string, so an empty text needs its own test.
    if (value.is_string() || value.is_array() || value.is_object())
        return !value.empty() && !(value.is_string() && value.get<std::string>().empty());
    return true;
}

// A real loses its fraction, 1.9 giving 1, while the text "1.9" gives nothing because `toLongLong`
// takes whole numbers only; " 1 " passes after trimming.
std::optional<long long> as_whole_number(const nlohmann::ordered_json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number))
            return static_cast<long long>(std::trunc(number));
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const long long number =
            QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

} // namespace

QString compliance_text() {
    return u"【说明】\n"
           u"- 本软件仅在视频画面上叠加或渲染时间戳/文字，属于后期画面效果。\n"
           u"- "
           u"处理结果不等同于、也不能证明视频的真实拍摄时间，亦不能证明文件时间的真实性、完整性或未"
           u"被篡改。\n"
           u"- 本软件不对取证用途、防篡改或作为法庭证据的有效性作任何承诺或保证。\n"
           u"\n"
           u"【禁止用途】\n"
           u"严禁将本软件用于任何违法、违规或不当用途，包括但不限于：\n"
           u"- 欺诈、伪造或变造证据、作虚假陈述；\n"
           u"- 规避平台规则或审核、冒充他人、误导第三方；\n"
           u"- 侵犯他人合法权益（包括隐私权、肖像权及作者对其作品享有的权利）。\n"
           u"\n"
           u"【责任与处理】\n"
           u"- 用户须确保对所处理的素材拥有合法权利，并遵守适用的法律法规。\n"
           u"- 使用本软件制作的内容及其后果由用户自行承担。\n"
           u"- 如发现滥用，开发者有权拒绝提供服务或支持，或暂停、终止用户使用本软件的许可。\n"
           u"\n"
           u"点击“我已阅读并同意”后继续使用。"_s;
}

bool notice_accepted(const nlohmann::ordered_json& record) {
    // `contains` must come before each `[]`: on a const object, indexing a missing key is
    // undefined.
    if (!record.is_object() || !record.contains("compliance_accepted") ||
        !truthy(record["compliance_accepted"]) || !record.contains("compliance_version"))
        return false;
    // An empty optional never equals a number, so an unreadable version means not accepted.
    return as_whole_number(record["compliance_version"]) == NOTICE_VERSION;
}

void mark_notice_accepted(nlohmann::ordered_json& record, const QString& accepted_at) {
    // A record of another kind, null included, is replaced by an empty object and loses what it
    // held.
    if (!record.is_object())
        record = nlohmann::ordered_json::object();
    record["compliance_accepted"] = true;
    record["compliance_version"] = NOTICE_VERSION;
    record["compliance_accepted_at"] = accepted_at.toStdString();
}

} // namespace korvel
