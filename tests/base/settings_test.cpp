/*
 * Checks how setting texts become values and how the variables that hold them behave. The first
 * tests cover the free functions that read and write numbers and booleans; a text they cannot read
 * throws SettingReadError. The SettingVar tests build on that: a write is read as the variable's
 * type and checked, and only an accepted one changes the value and calls the listeners. The
 * Settings tests fix the order, names and defaults of the whole set, and show that a snapshot
 * keeps its typed values when the variables change later.
 */
#include "base/settings.h"

#include "support/test_support.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace korvel;

namespace {

struct IntCase {
    QString text;
    std::optional<long long> value; // nullopt: the read fails
    // GoogleTest finds this by argument-dependent lookup and shows the text in a failure; without
    // it the case would print as raw bytes.
    friend void PrintTo(const IntCase& c, std::ostream* os) {
        *os << '"' << c.text.toStdString() << '"';
    }
};

class ReadIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(ReadIntTest, Reads) {
    const IntCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(read_int(c.text), *c.value);
    } else {
        EXPECT_THROW(read_int(c.text), SettingReadError);
    }
}

// A fraction is cut toward zero: -3.9 gives -3, where rounding down would give -4.
// 9007199254740993 is 2^53 + 1, which a double cannot hold, so a plain integer must not be read by
// way of one. 1e400 is beyond a double's range and fails, as do hex and full-width digits.
INSTANTIATE_TEST_SUITE_P(
    All, ReadIntTest,
    testing::Values(IntCase{u"32"_s, 32}, IntCase{u"  -7 "_s, -7}, IntCase{u"+5"_s, 5},
                    IntCase{u"007"_s, 7}, IntCase{u"12.7"_s, 12}, IntCase{u"-3.9"_s, -3},
                    IntCase{u".5"_s, 0}, IntCase{u"5."_s, 5}, IntCase{u"1e3"_s, 1000},
                    IntCase{u"9007199254740993"_s, 9007199254740993LL},
                    IntCase{u""_s, std::nullopt}, IntCase{u"  "_s, std::nullopt},
                    IntCase{u"abc"_s, std::nullopt}, IntCase{u"12px"_s, std::nullopt},
                    IntCase{u"1 2"_s, std::nullopt}, IntCase{u"inf"_s, std::nullopt},
                    IntCase{u"nan"_s, std::nullopt}, IntCase{u"0x10"_s, std::nullopt},
                    IntCase{u"1e400"_s, std::nullopt}, IntCase{u"."_s, std::nullopt},
                    IntCase{u"--1"_s, std::nullopt}, IntCase{u"１２"_s, std::nullopt}));

TEST(ReadReal, ReadsIntegersAndRealsOnly) {
    EXPECT_DOUBLE_EQ(read_real(u"1.0"_s), 1.0);
    EXPECT_DOUBLE_EQ(read_real(u" 0.35 "_s), 0.35);
    EXPECT_DOUBLE_EQ(read_real(u"2"_s), 2.0);
    EXPECT_DOUBLE_EQ(read_real(u"-1.5e-1"_s), -0.15);
    // The decimal sign is a point whatever the user's language, so 1,5 is refused; so is a
    // spelled-out infinity.
    for (const QString& bad : {u""_s, u"1,5"_s, u"x"_s, u"1.5.2"_s, u"e5"_s, u"Infinity"_s})
        EXPECT_THROW(read_real(bad), SettingReadError) << bad.toStdString();
}

TEST(ReadBool, ReadsTheUsualWords) {
    // Letter case does not matter, and the number 2 counts as true as well as 1.
    for (const QString& yes : {u"1"_s, u"true"_s, u"True"_s, u"yes"_s, u"on"_s, u"2"_s})
        EXPECT_TRUE(read_bool(yes)) << yes.toStdString();
    for (const QString& no : {u"0"_s, u"false"_s, u"FALSE"_s, u"no"_s, u"off"_s})
        EXPECT_FALSE(read_bool(no)) << no.toStdString();
    // An unknown or empty text throws instead of passing for false, so a damaged value cannot
    // silently switch a setting off.
    EXPECT_THROW(read_bool(u"maybe"_s), SettingReadError);
    EXPECT_THROW(read_bool(QString()), SettingReadError);
}

TEST(ReadFailure, NamesTheTextInTheMessage) {
    try {
        read_int(u"abc"_s);
        FAIL();
    } catch (const SettingReadError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"需要整数，但得到 \"abc\""_s);
    }
}

TEST(WrittenText, NumbersReadBackExactly) {
    // Compared with EXPECT_EQ on purpose: the text must carry enough digits to give back the very
    // same double, also for 0.1 and 1e-7, which have no exact binary form.
    for (double v : {1.0, 0.1, 0.35, 5.0, 1e-7, 123456.789})
        EXPECT_EQ(read_real(real_text(v)), v);
    // A whole real keeps its .0, and 0.35 gets no trailing digits from its binary form.
    EXPECT_EQ(real_text(1.0), u"1.0"_s);
    EXPECT_EQ(real_text(0.35), u"0.35"_s);
    EXPECT_EQ(read_int(int_text(-42)), -42);
    EXPECT_TRUE(read_bool(bool_text(true)));
    EXPECT_FALSE(read_bool(bool_text(false)));
}

TEST(SettingVar, EveryWriteCallsEveryListenerAlsoWithoutChange) {
    SettingVar var(u"var_custom_text"_s, text_type(), QString());
    int first = 0;
    int second = 0;
    var.add_listener([&] { ++first; });
    var.add_listener([&] { ++second; });
    // The third write repeats the second; listeners called only on a change would stop at 2.
    for (const QString& text : {u"C"_s, u"CA"_s, u"CA"_s})
        var.set(text);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(var.text(), u"CA"_s);
}

// The listener's state is small enough to live inside its std::function: were the listeners
// moved as one is added, the running one would read it from freed memory (AddressSanitizer).
TEST(SettingVar, AListenerMayAddListenersWhileItIsCalled) {
    struct Counts {
        SettingVar* var = nullptr;
        int calls = 0;
        int added_calls = 0;
    };
    SettingVar var(u"var_custom_text"_s, text_type(), QString());
    Counts counts{&var};
    // The lambda holds a single pointer, and reads it again after the loop to count the call.
    // Forty additions give a growing container ample cause to move its elements while this one is
    // still running.
    var.add_listener([at = &counts] {
        for (int i = 0; i < 40; ++i)
            at->var->add_listener([at] { ++at->added_calls; });
        ++at->calls;
    });
    var.set(u"A"_s);
    // Those added during a write run from the next one.
    EXPECT_EQ(counts.calls, 1);
    EXPECT_EQ(counts.added_calls, 0);
    var.set(u"B"_s);
    EXPECT_EQ(counts.calls, 2);
    // The second write runs the 40 listeners added by the first. It also adds 40 more, which wait
    // for a third write, so the count is 40 and not 80.
    EXPECT_EQ(counts.added_calls, 40);
}

struct RefusedCase {
    const char* key;
    QString text;
    QString problem;
};

TEST(SettingVar, AWriteOutsideItsTypeIsRefusedAndChangesNothing) {
    // For a number with a range, a text that is no number gets the same message as one out of
    // range: "big" and 513 differ only in the quoted text.
    const RefusedCase cases[] = {
        {"time_size", u"big"_s, u"需要 8 到 512 之间的整数，但得到 \"big\""_s},
        {"time_size", u"513"_s, u"需要 8 到 512 之间的整数，但得到 \"513\""_s},
        {"time_scale", u"0"_s, u"需要 0.1 到 5 之间的数字，但得到 \"0\""_s},
        {"weekday", u"maybe"_s, u"需要布尔值，但得到 \"maybe\""_s},
        {"time_color", u"red"_s, u"需要 #RRGGBB 形式的颜色（如 #FFFFFF），但得到 \"red\""_s},
        {"weekday_pos", u"上方"_s, u"无效的选项 \"上方\"，可选：左侧、右侧"_s},
    };
    for (const RefusedCase& c : cases) {
        // Fresh for each case, so that one wrongly accepted write cannot disturb the next.
        Settings settings;
        const SettingRow* row = setting_row_by_key(QString::fromLatin1(c.key));
        ASSERT_NE(row, nullptr) << c.key;
        // A reference into this `settings`: the row only says which member to take.
        SettingVar& var = settings.*row->var;
        const SettingValue before = var.value();
        int writes = 0;
        var.add_listener([&] { ++writes; });
        try {
            var.set(c.text);
            // Unlike FAIL, this does not leave the test, so the value and the listener count are
            // still checked below.
            ADD_FAILURE() << c.key << " took " << c.text.toStdString();
        } catch (const SettingReadError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.problem);
        }
        EXPECT_EQ(var.value(), before) << c.key;
        // The refusal must come before the value is stored and before the listeners are told;
        // otherwise they would act on a value that was never taken.
        EXPECT_EQ(writes, 0) << c.key;
    }
    Settings settings;
    // The typed setters keep to the same ranges as set: 7 is just below the least size of 8, and
    // 1.5 is above the greatest opacity of 1. The defaults 32 and 1.0 must survive both.
    EXPECT_THROW(settings.var_time_size.set_int(7), SettingReadError);
    EXPECT_THROW(settings.var_time_opacity.set_real(1.5), SettingReadError);
    EXPECT_EQ(settings.var_time_size.get_int(), 32);
    EXPECT_DOUBLE_EQ(settings.var_time_opacity.get_real(), 1.0);
}

TEST(SettingVar, TextsAreReadAsTheType) {
    Settings settings;
    // The value is kept as an integer, not as the typed text: " 12.7 " is stored as 12 and reads
    // back without spaces or fraction.
    settings.var_time_size.set(u" 12.7 "_s);
    EXPECT_EQ(settings.var_time_size.get_int(), 12);
    EXPECT_EQ(settings.var_time_size.text(), u"12"_s);
    settings.var_weekday.set(u"off"_s);
    EXPECT_FALSE(settings.var_weekday.get_bool());
    // A real is written back in its own form, so 2 returns as 2.0.
    settings.var_time_scale.set(u"2"_s);
    EXPECT_EQ(settings.var_time_scale.text(), u"2.0"_s);
    // A choice can also be given by a short word, but text() gives the full name of the option.
    settings.var_output_mode.set(u"soft"_s);
    EXPECT_EQ(settings.var_output_mode.text(), u"内封 MKV（ASS）"_s);
    // A colour and a free text stay as typed.
    settings.var_time_color.set(u" ff8000 "_s);
    EXPECT_EQ(settings.var_time_color.text(), u" ff8000 "_s);
    // set does not apply the comma rule for font names, although value_problem reports it for this
    // same setting; read_stamp_style refuses such a name when a job's style is read.
    settings.var_time_font.set(u"A,B"_s);
    EXPECT_EQ(settings.var_time_font.text(), u"A,B"_s);
}

TEST(Settings, AllSettingsInCreationOrder) {
    Settings settings;
    QStringList names;
    for (const SettingVar* var : settings.all())
        names << var->name();
    // List equality covers order and length, so a setting that is added, renamed or moved must be
    // changed here too.
    EXPECT_EQ(names, (QStringList{u"var_txt"_s,
                                  u"var_outdir"_s,
                                  u"var_mode"_s,
                                  u"var_start"_s,
                                  u"var_gap"_s,
                                  u"var_time_zone"_s,
                                  u"var_clock_offset"_s,
                                  u"var_clock_rate"_s,
                                  u"var_name_pattern"_s,
                                  u"var_creation_time_as"_s,
                                  u"var_time_kind"_s,
                                  u"var_fmt"_s,
                                  u"var_weekday"_s,
                                  u"var_weekday_pos"_s,
                                  u"var_output_mode"_s,
                                  u"var_keep_ext"_s,
                                  u"var_keep_structure"_s,
                                  u"var_embed_font"_s,
                                  u"var_parallel"_s,
                                  u"var_overwrite"_s,
                                  u"var_output_folder_shared"_s,
                                  u"var_continue_on_error"_s,
                                  u"var_memory_share_percent"_s,
                                  u"var_time_font"_s,
                                  u"var_font_cn_only"_s,
                                  u"var_time_size"_s,
                                  u"var_time_color"_s,
                                  u"var_time_outline"_s,
                                  u"var_time_outline_w"_s,
                                  u"var_time_scale"_s,
                                  u"var_time_opacity"_s,
                                  u"var_jagged"_s,
                                  u"var_jagged_strength"_s,
                                  u"var_time_spacing_en"_s,
                                  u"var_time_spacing"_s,
                                  u"var_time_x"_s,
                                  u"var_time_y"_s,
                                  u"pos_time"_s,
                                  u"var_pos_ref_w"_s,
                                  u"var_pos_ref_h"_s,
                                  u"var_custom_enable"_s,
                                  u"var_custom_text"_s,
                                  u"var_custom_sep"_s,
                                  u"var_custom_density"_s,
                                  u"var_preset_sel"_s}));
    // find takes the variable's name with its prefix and points into this very object. The bare
    // key, which setting_row_by_key takes, finds nothing.
    EXPECT_EQ(settings.find(u"var_time_size"_s), &settings.var_time_size);
    EXPECT_EQ(settings.find(u"time_size"_s), nullptr);
}

TEST(Settings, DefaultsReadAsTheirKinds) {
    Settings s;
    EXPECT_EQ(s.var_mode.text(), u"链式顺延"_s);
    EXPECT_EQ(s.var_gap.text(), u"00:05:00"_s);
    EXPECT_EQ(s.var_output_mode.text(), u"硬字幕（烧录）"_s);
    EXPECT_EQ(s.var_fmt.text(), u"%Y-%m-%d %H:%M:%S"_s);
    // The default separator is a single space, so free text must not be trimmed on its way in.
    EXPECT_EQ(s.var_custom_sep.text(), u" "_s);
    EXPECT_EQ(s.pos_time.text(), u"右下"_s);
    EXPECT_TRUE(s.var_weekday.get_bool());
    EXPECT_FALSE(s.var_jagged.get_bool());
    EXPECT_EQ(s.var_parallel.get_int(), 4);
    EXPECT_EQ(s.var_time_size.get_int(), 32);
    EXPECT_EQ(s.var_time_x.get_int(), 50);
    EXPECT_EQ(s.var_time_y.get_int(), 50);
    EXPECT_DOUBLE_EQ(s.var_time_scale.get_real(), 1.0);
    EXPECT_DOUBLE_EQ(s.var_time_opacity.get_real(), 1.0);
    EXPECT_EQ(s.var_time_scale.kind(), SettingKind::Real);
    EXPECT_EQ(s.var_keep_ext.kind(), SettingKind::Boolean);
}

TEST(Settings, StartDefaultsToTheLocalTimeOfConstruction) {
    // The start text holds whole seconds only: settings built at 12:00:00.900 read 12:00:00, which
    // is earlier than the moment taken just before. The second taken off here makes up for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    Settings s;
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(s.var_start.text())
                    .hasMatch())
        << s.var_start.text().toStdString();
    // Read as local time, like currentDateTime, so the three moments can be compared.
    const QDateTime start = QDateTime::fromString(s.var_start.text(), u"yyyy-MM-dd HH:mm:ss"_s);
    EXPECT_LE(before, start);
    EXPECT_LE(start, after);
}

TEST(Settings, SnapshotIsAPlainCopy) {
    Settings s;
    s.var_custom_text.set(u"CAM-01"_s);
    const JobSettings job = s.snapshot();
    // Changed after the snapshot was taken: a snapshot that still referred to the variable would
    // show the new text.
    s.var_custom_text.set(u"changed"_s);
    EXPECT_EQ(job.var_custom_text, u"CAM-01"_s);
    EXPECT_EQ(job.var_time_size, 32);
    // The snapshot holds the option as an enum value, while the variable gives it as text.
    EXPECT_EQ(job.var_output_mode, OutputMode::BurnIn);
    EXPECT_TRUE(job.var_weekday);
    EXPECT_EQ(job.var_start, s.var_start.text());
}

} // namespace
