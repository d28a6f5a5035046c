/*
 * Pins down how JSON values become file bytes and come back: the exact layout, the line breaks per
 * platform, the refusal of malformed bytes, and saving to disk. The value from sample() feeds both
 * the layout test and the saving tests, where json_file_text in turn supplies the content expected
 * in the saved file. Refusals run from a table of BadFile rows, each matched on a fragment of its
 * JsonFileError message.
 */
#include "base/json_text.h"

#include "support/test_support.h"

#include <QDir>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace korvel;
using json = nlohmann::ordered_json;

namespace {

// Key order matters here: ordered_json keeps insertion order, and the expected text below lists
// the keys in that order. The numbers cover a whole real that must keep its ".0" and a small one
// printed with an exponent.
json sample() {
    json value = json::object();
    value["version"] = 2;
    value["name"] = "夏天 \"晚\"\\";
    value["nested"] = json::object();
    value["nested"]["ratio"] = 1.0;
    value["nested"]["small"] = 1e-05;
    value["nested"]["on"] = true;
    value["last"] = 0.35;
    return value;
}

TEST(JsonFileText, HasTheFileFormOnEachPlatform) {
    const QByteArray expected =
        "{\n"
        "  \"version\": 2,\n"
        "  \"name\": \"\xE5\xA4\x8F\xE5\xA4\xA9 \\\"\xE6\x99\x9A\\\"\\\\\",\n"
        "  \"nested\": {\n"
        "    \"ratio\": 1.0,\n"
        "    \"small\": 1e-05,\n"
        "    \"on\": true\n"
        "  },\n"
        "  \"last\": 0.35\n"
        "}";
    EXPECT_EQ(json_file_text(sample(), Platform::Other), expected);
    EXPECT_EQ(json_file_text(sample(), Platform::MacOS), expected);
    QByteArray windows = expected;
    // No string in the sample holds a line break, so each "\n" in the expected text ends a line of
    // the layout and a blanket replace gives the Windows form.
    windows.replace("\n", "\r\n");
    EXPECT_EQ(json_file_text(sample(), Platform::Windows), windows);
}

TEST(JsonFileText, TextsSurviveAWriteAndARead) {
    for (const char* text : {"line one\nline two\r\n", "quote \" and backslash \\ and /",
                             "中文，全角：标点", "tab\tbell\x07 del\x7f", ""}) {
        json value = json::object();
        value["text"] = text;
        for (Platform platform : {Platform::Other, Platform::Windows}) {
            const QByteArray bytes = json_file_text(value, platform);
            // A one-member object prints as three lines, hence two '\n' bytes, and "\r\n" still
            // holds just one. If the breaks in "line one\nline two\r\n" were written raw, the
            // count would be 4.
            EXPECT_EQ(bytes.count('\n'), 2) << text; // only the lines of the object itself
            EXPECT_EQ(parse_json_file_text(bytes)["text"], text);
        }
    }
    json value = json::object();
    value["text"] = "\x01\x1f";
    EXPECT_EQ(json_file_text(value, Platform::Other),
              QByteArray("{\n  \"text\": \"\\u0001\\u001f\"\n}"));
}

TEST(ParseJsonFileText, AcceptsAnyJsonValue) {
    EXPECT_TRUE(parse_json_file_text("[1, 2]").is_array());
    EXPECT_EQ(parse_json_file_text(" 3.5 "), 3.5);
    EXPECT_EQ(parse_json_file_text("\"x\"\r\n"), "x");
    EXPECT_TRUE(parse_json_file_text("{\r\n  \"a\": null\r\n}")["a"].is_null());
}

struct BadFile {
    const char* label;
    QByteArray bytes;
    const char* message_part;
    // GoogleTest finds this by argument-dependent lookup and prints the label in place of the
    // bytes, which run to 200000 in the "deep" row.
    friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }
};

class ParseJsonFileTextRejects : public testing::TestWithParam<BadFile> {};

TEST_P(ParseJsonFileTextRejects, WithAClearMessage) {
    // EXPECT_THROW would check the type alone; catching the error here lets the test look at its
    // message too.
    try {
        parse_json_file_text(GetParam().bytes);
        FAIL() << "accepted";
    } catch (const JsonFileError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().message_part));
    }
}

// The UTF-8 rows each break one rule: "\xC0\xAF" spells '/' in two bytes, "\xED\xA0\x80" encodes
// the surrogate U+D800, and "\xE4\xB8" lacks its third byte. In the "syntax" row the third line is
// `  "b" 2`: two spaces, three characters of key and a space put the stray 2 in column 7, which
// the message must name.
INSTANTIATE_TEST_SUITE_P(
    All, ParseJsonFileTextRejects,
    testing::Values(BadFile{"bom", "\xEF\xBB\xBF{}", "BOM"},
                    BadFile{"lone_continuation", "{\"a\": \"\x80\"}", "UTF-8"},
                    BadFile{"overlong", "{\"a\": \"\xC0\xAF\"}", "UTF-8"},
                    BadFile{"surrogate", "{\"a\": \"\xED\xA0\x80\"}", "UTF-8"},
                    BadFile{"truncated", "{\"a\": \"\xE4\xB8\"}", "UTF-8"},
                    BadFile{"latin1", "{\"a\": \"caf\xE9\"}", "UTF-8"}, BadFile{"empty", "", "空"},
                    BadFile{"blank", " \r\n", "空"},
                    BadFile{"syntax", "{\n  \"a\": 1,\n  \"b\" 2\n}", "第 3 行第 7 列"},
                    BadFile{"trailing_comma", "{\"a\": 1,}", "JSON"},
                    BadFile{"nan", "{\"a\": NaN}", "JSON"}, BadFile{"two_values", "{} {}", "JSON"},
                    BadFile{"deep", QByteArray(100000, '[') + QByteArray(100000, ']'), "嵌套"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.label); });

TEST(SaveJsonFile, ReplacesTheWholeFileAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.json"_s);
    // The old content is far longer than the new, so a save that overwrote without truncating
    // would leave a tail of 'x' behind.
    test::write_file(path, QByteArray(5000, 'x'));
    save_json_file(path, sample(), Platform::Other);
    EXPECT_EQ(test::read_file(path), json_file_text(sample(), Platform::Other));
    // Hidden files are listed as well, so a leftover temporary file would show up even under a
    // dotted name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.json"_s});
}

TEST(SaveJsonFile, ThrowsWithThePathWhenTheFolderIsMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"missing/a.json"_s);
    try {
        save_json_file(path, sample(), Platform::Other);
        FAIL() << "saved";
    } catch (const JsonFileError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(path.toStdString()));
    }
    EXPECT_THROW(read_json_file(path, STATE_FILE_LIMIT), JsonFileError);
}

} // namespace
