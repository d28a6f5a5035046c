/*
 * Checks which texts a setting accepts and which message a refused one gives. A case names its
 * setting by key; the test looks up the row, hands row and text to value_problem and compares the
 * answer, where no value means allowed. The stamp style test comes from the other side: it writes
 * wrong values straight into a JobSettings and expects read_stamp_style to throw SettingReadError.
 * The last test covers echoed_text, which cuts long input, and the length of an error about such
 * input.
 */
#include "base/echoed_text.h"
#include "base/job_options.h"
#include "base/setting_values.h"

#include "support/test_support.h"

#include <functional>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

TEST(SettingValues, EveryNumberSettingHasARangeThatHoldsItsDefault) {
    const Settings defaults;
    for (const SettingRow& row : setting_rows()) {
        // Compared as two booleans, so it fails both ways: a number row without a range, and a row
        // of another kind that has one.
        const bool number =
            row.type.kind == SettingKind::Integer || row.type.kind == SettingKind::Real;
        EXPECT_EQ(number_range(row) != nullptr, number) << row.key;
        // row.var is a pointer to a member of Settings, so this reads the row's own variable in
        // `defaults`, where nothing was written.
        EXPECT_EQ(value_problem(row, (defaults.*row.var).text()), std::nullopt) << row.key;
    }
}

struct ValueCase {
    const char* key;
    QString text;
    QString problem; // "" when the value is allowed
};

TEST(SettingValues, NumbersKeepToTheirRangesAndColoursToTheirForm) {
    // Both ends of a range belong to it (8 and 512 pass, 513 does not), and spaces around a number
    // are ignored. A colour may lack its # and mix letter case, but needs six hex digits: #FFF is
    // refused.
    const ValueCase cases[] = {
        {"time_size", u"8"_s, {}},
        {"time_size", u" 512 "_s, {}},
        {"time_size", u"-5"_s, u"需要 8 到 512 之间的整数，但得到 \"-5\""_s},
        {"time_size", u"513"_s, u"需要 8 到 512 之间的整数，但得到 \"513\""_s},
        {"parallel", u"abc"_s, u"需要 1 到 8 之间的整数，但得到 \"abc\""_s},
        {"parallel", u"0"_s, u"需要 1 到 8 之间的整数，但得到 \"0\""_s},
        {"time_scale", u"0.1"_s, {}},
        {"time_scale", u"1e308"_s, u"需要 0.1 到 5 之间的数字，但得到 \"1e308\""_s},
        {"time_scale", u"0.05"_s, u"需要 0.1 到 5 之间的数字，但得到 \"0.05\""_s},
        {"time_opacity", u"1.5"_s, u"需要 0 到 1 之间的数字，但得到 \"1.5\""_s},
        {"time_outline_w", u"21"_s, u"需要 0 到 20 之间的整数，但得到 \"21\""_s},
        {"jagged_strength", u"9"_s, u"需要 1 到 8 之间的整数，但得到 \"9\""_s},
        {"time_spacing", u"-1"_s, u"需要 0 到 100 之间的整数，但得到 \"-1\""_s},
        {"time_x", u"100000"_s, u"需要 0 到 99999 之间的整数，但得到 \"100000\""_s},
        {"custom_density", u"11"_s, u"需要 0 到 10 之间的整数，但得到 \"11\""_s},
        {"time_color", u"#00ff7F"_s, {}},
        {"time_color", u"00FF7F"_s, {}},
        {"time_color", u"#GGGGGG"_s,
         u"需要 #RRGGBB 形式的颜色（如 #FFFFFF），但得到 \"#GGGGGG\""_s},
        {"time_outline", u"red"_s, u"需要 #RRGGBB 形式的颜色（如 #FFFFFF），但得到 \"red\""_s},
        {"time_outline", u"#FFF"_s, u"需要 #RRGGBB 形式的颜色（如 #FFFFFF），但得到 \"#FFF\""_s},
        {"fmt", u"%Y\n%H"_s, {}},
    };
    for (const ValueCase& c : cases) {
        const SettingRow* row = setting_row_by_key(QString::fromLatin1(c.key));
        ASSERT_NE(row, nullptr) << c.key;
        // An allowed value becomes the empty string, which equals the {} of a case since QString
        // compares null and empty as equal.
        EXPECT_EQ(value_problem(*row, c.text).value_or(QString()), c.problem)
            << c.key << " = " << c.text.toStdString();
    }
}

// A comma ends a field of the subtitle file's style line and a control character (a line break)
// ends the line: a font name with either would move the size, colours and angle after it.
TEST(SettingValues, FontNamesHoldOnlyWhatAStyleFieldCanHold) {
    const SettingRow* row = setting_row_by_key(u"time_font"_s);
    ASSERT_NE(row, nullptr);
    const QString problem =
        u"字体名称不能含有逗号或换行等控制字符（字幕样式的各项以逗号分隔），但得到 \"%1\""_s;
    // DEL and U+0085 show that control characters above the space count too. Braces, backslashes
    // and an empty name are allowed.
    const std::pair<QString, bool> cases[] = {
        {u"Evil,300,&H0000FF&"_s, false},
        {u","_s, false},
        {u"Arial\nDialogue: 0"_s, false},
        {u"Arial\r"_s, false},
        {u"Tab\tName"_s, false},
        {u"Nul"_s + QChar(0), false},
        {u"Del\x7F"_s, false},
        {u"C1\u0085"_s, false},
        {u"系统默认"_s, true},
        {u"Microsoft YaHei"_s, true},
        {u"思源黑体 CN Bold"_s, true},
        {u"Font {1} (x) \\N 100%"_s, true},
        {u"行车📷"_s, true},
        {QString(), true},
    };
    for (const auto& [text, allowed] : cases) {
        EXPECT_EQ(value_problem(*row, text).value_or(QString()),
                  allowed ? QString() : problem.arg(text))
            << text.toStdString();
        EXPECT_EQ(is_font_name_text(text), allowed) << text.toStdString();
    }
    EXPECT_EQ(allowed_values_english(*row), u"a font name without commas or control characters"_s);
}

TEST(SettingValues, TheStampStyleRefusesWhatTheWindowWouldRefuse) {
    const std::pair<std::function<void(JobSettings&)>, std::string> bad[] = {
        {[](JobSettings& s) { s.var_time_font = u"Evil,300,&H0000FF&"_s; }, "Evil,300"},
        {[](JobSettings& s) { s.var_time_size = -5; }, "\"-5\""},
        {[](JobSettings& s) { s.var_time_color = u"red"_s; }, "\"red\""},
        {[](JobSettings& s) { s.var_time_outline = u"#GGGGGG"_s; }, "#GGGGGG"},
        {[](JobSettings& s) { s.var_time_scale = 1e308; }, "1e+308"},
        {[](JobSettings& s) { s.var_time_opacity = -0.5; }, "\"-0.5\""},
        {[](JobSettings& s) { s.var_time_outline_w = 99; }, "\"99\""},
        {[](JobSettings& s) { s.var_time_x = -1; }, "\"-1\""},
    };
    // The other fields keep their defaults, so the error can only come from the one written. The
    // number is turned back into text for the message, hence 1e308 shows as 1e+308.
    for (const auto& [write, shown] : bad) {
        JobSettings settings;
        write(settings);
        try {
            read_stamp_style(settings);
            ADD_FAILURE() << "read " << shown;
        } catch (const SettingReadError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(shown));
        }
    }
    JobSettings settings;
    settings.var_time_color = u"#00ff7f"_s;
    settings.var_time_scale = 5;
    const StampStyle style = read_stamp_style(settings);
    EXPECT_EQ(style.color, u"#00ff7f"_s);
    EXPECT_EQ(style.scale, 5.0);
}

TEST(EchoedText, CutsLongInputAtWholeCharacters) {
    EXPECT_EQ(echoed_text(u"12:00"_s), u"12:00"_s);
    EXPECT_EQ(echoed_text(QString(80, u'x')), QString(80, u'x'));
    EXPECT_EQ(echoed_text(QString(10 * 1024 * 1024, u'x')), QString(80, u'x') + u'…');
    const QString emoji = u"😀"_s; // two UTF-16 units
    // The limit counts characters, not UTF-16 units: 81 emoji are 162 units, and 80 of them (160
    // units) stay. A cut at 80 units would keep only 40.
    EXPECT_EQ(echoed_text(emoji.repeated(81)), emoji.repeated(80) + u'…');
    try {
        read_int(QString(1'000'000, u'9') + u'x');
        FAIL();
    } catch (const SettingReadError& e) {
        // Counted in bytes of UTF-8, where a Chinese character takes three.
        EXPECT_LT(qstrlen(e.what()), 300u);
    }
}

} // namespace
