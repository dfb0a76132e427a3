// INI text store: every expected text below is written out by hand from the file format.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "IniFileHeader.h"
#include "IniText.h"

namespace {

namespace fs = std::filesystem;

// Lets unique_ptr release each document through Ini_Dispose, so a document is freed even when an
// ASSERT ends the test early.
struct DocDeleter {
    void operator()(IniText* doc) const { Ini_Dispose(doc); }
};
using Doc = std::unique_ptr<IniText, DocDeleter>;

// Ini_New(0) gives an empty document; a null result is marked as a test failure but still returned
// to the caller.
Doc NewDoc() {
    Doc doc(Ini_New(0));
    EXPECT_NE(doc.get(), nullptr);
    return doc;
}

// Ini_GetStringIntoBuffer with a buffer large enough for any value of these tests.
std::string GetString(IniText* doc, const char* section, const char* item, int* result) {
    // The buffer is filled with 'X' rather than zeros, so the string returned reflects only what
    // Ini_GetStringIntoBuffer wrote up to its own terminator. An absent item is expected to clear
    // the buffer, which gives "".
    std::vector<char> buffer(1 << 16, 'X');
    *result = Ini_GetStringIntoBuffer(doc, section, item, buffer.data(), buffer.size());
    // The std::string stops at the first NUL in the buffer, which is the terminator the call
    // wrote.
    return std::string(buffer.data());
}

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// Each test gets a fresh folder of its own under the system temporary directory, and TearDown
// removes it with everything in it.
class IniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp and _mktemp_s replace the six trailing X's to make the name unique.
        std::string pattern = (fs::temp_directory_path() / "kolvex-ini-XXXXXX").string();
#ifdef _WIN32
        // _mktemp_s takes the buffer size including the terminator, hence size() + 1. It only
        // picks a name, so the folder is made separately, and a clash fails the create_directory
        // assert.
        ASSERT_EQ(::_mktemp_s(pattern.data(), pattern.size() + 1), 0);
        ASSERT_TRUE(fs::create_directory(pattern));
#else
        // mkdtemp creates the folder and rewrites pattern in place with the chosen name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
#endif
        folder = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string PathOf(const std::string& name) const {
        return (folder / name).string();
    }

    // Binary mode keeps the bytes exact, so no line-end translation alters the input on Windows.
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Reads the file byte for byte; a file that cannot be opened gives an empty string.
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // File names directly inside the folder, used to prove that no temporary or stray file is left
    // behind.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // A document read from a file holding exactly these bytes.
    Doc ReadText(const std::string& bytes) {
        // Every call reuses in.ini, overwriting the bytes of the previous call.
        WriteBytes(PathOf("in.ini"), bytes);
        Doc doc = NewDoc();
        // A read returns 0 on success; any other result is marked as a failure, but the document
        // is still returned.
        EXPECT_EQ(Ini_ReadFromFile(doc.get(), PathOf("in.ini").c_str()), 0);
        return doc;
    }
    // The exact text Ini_WriteToFile produces for the document.
    std::string WrittenText(IniText* doc) {
        // out.ini is overwritten on each call, so tests that reread the output read it right after
        // this call.
        EXPECT_EQ(Ini_WriteToFile(doc, PathOf("out.ini").c_str()), 0);
        return ReadBytes(PathOf("out.ini"));
    }

    fs::path folder;
};

// ---- names and the put rule ----

TEST_F(IniTest, NameWithTrailingBlankIsWrittenVerbatimAndFoundTrimmed) {
    Doc doc = NewDoc();
    ASSERT_EQ(Ini_PutInt(doc.get(), "TEACH", "GROUP ", 0), 0);
    // Every written line ends in CRLF, items appear as "name = value", and a blank line closes
    // each section.
    EXPECT_EQ(WrittenText(doc.get()), "[TEACH]\r\nGROUP  = 0\r\n\r\n");

    std::int32_t value = -1;
    // Ini_GetInt returns 1 when the item is found and converted.
    EXPECT_EQ(Ini_GetInt(doc.get(), "TEACH", "GROUP", &value), 1);
    EXPECT_EQ(value, 0);
    Doc reread = ReadText(ReadBytes(PathOf("out.ini")));
    value = -1;
    // The look-up ignores letter case and the blanks around both names, even though the stored
    // item name kept its trailing blank.
    EXPECT_EQ(Ini_GetInt(reread.get(), " teach ", "group", &value), 1);
    EXPECT_EQ(value, 0);
}

TEST_F(IniTest, PutKeepsOneItemAtItsFirstPlaceWithTheLastValue) {
    Doc doc = NewDoc();
    Ini_PutInt(doc.get(), "S", "A", 1);
    Ini_PutInt(doc.get(), "S", "B", 2);
    // "a" matches "A", so the item stays first in S, takes the value 3 and is written with the
    // spelling of this latest put.
    Ini_PutInt(doc.get(), "S", "a", 3);
    Ini_PutInt(doc.get(), "T", "C", 4);
    // The lower-case section name joins S instead of opening a new section, so D is placed after
    // B.
    Ini_PutInt(doc.get(), "s", "D", 5);
    // INT32_MIN has no positive counterpart, so its written form shows whether negation is
    // handled.
    Ini_PutInt(doc.get(), "T", "MIN", INT32_MIN);
    EXPECT_EQ(WrittenText(doc.get()),
              "[S]\r\na = 3\r\nB = 2\r\nD = 5\r\n\r\n"
              "[T]\r\nC = 4\r\nMIN = -2147483648\r\n\r\n");
}

TEST_F(IniTest, PutRemovesEveryDuplicateReadFromAFile) {
    Doc doc = ReadText("[S]\nK = 1\nX = 2\nk = 3\nK = 4\n");
    std::int32_t value = 0;
    EXPECT_EQ(Ini_GetInt(doc.get(), "S", "K", &value), 1);
    EXPECT_EQ(value, 1) << "a look-up finds the first item of the name";

    // The put keeps the first K at its place with the new value and drops the later k and K,
    // ignoring case.
    Ini_PutInt(doc.get(), "S", "K", 9);
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\nK = 9\r\nX = 2\r\n\r\n");
    // Putting "k" replaces the same item again; the name is now written with the lower-case
    // spelling.
    Ini_PutString(doc.get(), "S", "k", "ten");
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\nk = \"ten\"\r\nX = 2\r\n\r\n");
}

TEST_F(IniTest, ManyPutsAndLookUpsInOneSectionStayConsistent) {
    Doc doc = NewDoc();
    constexpr int kItems = 5000;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kItems; ++i) {
            // The second round overwrites every item with i * 10 + 1, without adding new ones.
            Ini_PutInt(doc.get(), "S", ("KEY" + std::to_string(i)).c_str(), i * 10 + round);
        }
    }
    // The step of 499 samples items 0, 499, ..., 4990, which is 11 look-ups spread over the
    // section.
    for (int i = 0; i < kItems; i += 499) {
        std::int32_t value = 0;
        ASSERT_EQ(Ini_GetInt(doc.get(), "s", ("key" + std::to_string(i)).c_str(), &value), 1);
        EXPECT_EQ(value, i * 10 + 1);
    }
    const std::string text = WrittenText(doc.get());
    // rfind at position 0 is a starts-with test: the items keep the order of their first puts.
    EXPECT_EQ(text.rfind("[S]\r\nKEY0 = 1\r\nKEY1 = 11\r\n", 0), 0u);
    // "KEY4999 = 49991" is 15 characters, plus its CRLF and the section's closing blank line,
    // which makes 19. So the text ends exactly with the last item.
    EXPECT_EQ(text.size() - text.rfind("KEY4999 = 49991\r\n\r\n"), 19u);
}

// ---- long values ----

struct LongValueCase {
    const char* name;
    std::string text;     // what is put
    std::string written;  // the item lines written for it
    // Gives gtest the short case name instead of printing the long value strings.
    friend void PrintTo(const LongValueCase& c, std::ostream* os) { *os << c.name; }
};

class LongValues : public IniTest, public ::testing::WithParamInterface<LongValueCase> {};

TEST_P(LongValues, AreSplitIntoChunksOf80AndJoinedOnRead) {
    const LongValueCase& c = GetParam();
    Doc doc = NewDoc();
    Ini_PutString(doc.get(), "S", "VALUE", c.text.c_str());
    // The blank line that closes the section is appended here to the case's item lines.
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\n" + c.written + "\r\n");

    // Rereading must join the chunk lines back into the one value that was put.
    Doc reread = ReadText(ReadBytes(PathOf("out.ini")));
    int result = 0;
    EXPECT_EQ(GetString(reread.get(), "S", "VALUE", &result), c.text);
    EXPECT_EQ(result, 1);
    // Writing the reread document must split the joined value into exactly the same chunks again.
    EXPECT_EQ(WrittenText(reread.get()), "[S]\r\n" + c.written + "\r\n");
}

// 80 characters fit on one line. 81 split into Line0001 with 80 and Line0002 with 1. 200 split 80,
// 80 and 40. The line numbers always have four digits.
INSTANTIATE_TEST_SUITE_P(
    Lengths, LongValues,
    ::testing::Values(LongValueCase{"Exactly80", Repeat('a', 80),
                                    "VALUE = \"" + Repeat('a', 80) + "\"\r\n"},
                      LongValueCase{"Of81", Repeat('a', 81),
                                    "VALUE Line0001 = \"" + Repeat('a', 80) + "\"\r\n" +
                                        "VALUE Line0002 = \"a\"\r\n"},
                      LongValueCase{"Of200", Repeat('a', 80) + Repeat('b', 80) + Repeat('c', 40),
                                    "VALUE Line0001 = \"" + Repeat('a', 80) + "\"\r\n" +
                                        "VALUE Line0002 = \"" + Repeat('b', 80) + "\"\r\n" +
                                        "VALUE Line0003 = \"" + Repeat('c', 40) + "\"\r\n"},
                      // The escaped form is split, so a chunk may end inside an escape.
                      LongValueCase{"EscapeAcrossChunks", Repeat('q', 79) + "\"",
                                    "VALUE Line0001 = \"" + Repeat('q', 79) + "\\\"\r\n" +
                                        "VALUE Line0002 = \"\"\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// "A Line0002" has no first line, so it is kept under its full name. "D Line1" counts as a first
// line and takes "D Line0003" into its run, while "D Line0001" starts a run of its own. Unquoted
// chunks are joined as well.
TEST_F(IniTest, JoinsRunsThatStartWithLineOneOnly) {
    Doc doc = ReadText(
        "[S]\r\n"
        "A Line0002 = \"x\"\r\n"
        "B Line0001 = \"ab\"\r\n"
        "B Line0002 = \"cd\"\r\n"
        "C = 1\r\n"
        "D Line1 = pq\r\n"
        "D Line0003 = rs\r\n"
        "D Line0001 = tu\r\n");
    EXPECT_EQ(WrittenText(doc.get()),
              "[S]\r\n"
              "A Line0002 = \"x\"\r\n"
              "B = \"abcd\"\r\n"
              "C = 1\r\n"
              "D = pqrs\r\n"
              "D = tu\r\n"
              "\r\n");
}

TEST_F(IniTest, LongItemNameIsCutTo255OnWrite) {
    Doc doc = NewDoc();
    const std::string name = Repeat('n', 300);
    Ini_PutInt(doc.get(), "S", name.c_str(), 1);
    // Only the written name is cut; the test does not check whether look-ups use the full 300
    // characters.
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\n" + Repeat('n', 255) + " = 1\r\n\r\n");
}

// ---- escapes ----

struct EscapeCase {
    const char* name;
    std::string text;
    std::string written;  // the value as it appears in the file, quotes included
    // Shows the case name in test output rather than the raw bytes.
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class Escapes : public IniTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(Escapes, AreWrittenEscapedAndReadBackUnchanged) {
    const EscapeCase& c = GetParam();
    Doc doc = NewDoc();
    Ini_PutString(doc.get(), "S", "TEXT", c.text.c_str());
    // The written value is always quoted, even when it needs no escape.
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\nTEXT = " + c.written + "\r\n\r\n");

    Doc reread = ReadText(ReadBytes(PathOf("out.ini")));
    int result = 0;
    EXPECT_EQ(GetString(reread.get(), "S", "TEXT", &result), c.text);
    EXPECT_EQ(result, 1);
}

// A quote becomes \", a line feed \n, a tab \t and a carriage return \r, and a backslash is
// doubled. Other control bytes and 0x7F become \x followed by two hex digits. Bytes above 0x7F
// pass through unchanged, and an empty value is written as "".
INSTANTIATE_TEST_SUITE_P(
    Texts, Escapes,
    ::testing::Values(EscapeCase{"QuoteAndLineFeed", "say \"hi\"\nnext",
                                 "\"say \\\"hi\\\"\\nnext\""},
                      EscapeCase{"WindowsPath", "C:\\data\\new", "\"C:\\\\data\\\\new\""},
                      EscapeCase{"TabAndReturn", "a\tb\rc", "\"a\\tb\\rc\""},
                      EscapeCase{"OtherControls", "\x01-\x1f-\x7f", "\"\\x01-\\x1f-\\x7f\""},
                      EscapeCase{"Utf8StaysAsIs", "gr\xc3\xbcn", "\"gr\xc3\xbcn\""},
                      EscapeCase{"Empty", "", "\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Unquoted values are unescaped too. A \x escape with two hex digits gives that character, \xZZ
// falls back to a plain x followed by ZZ, and an unknown escape such as \q gives the letter
// itself.
TEST_F(IniTest, HandWrittenValuesAreUnescapedQuotedOrNot) {
    Doc doc = ReadText(
        "[S]\r\n"
        "RAW = C:\\temp\\new\r\n"
        "HEX = \"\\x41\\x4a\\xZZ\\q\"\r\n");
    int result = 0;
    // In this C++ literal, \t and \n are a tab and a line feed, which is what the file's backslash
    // escapes turn into.
    EXPECT_EQ(GetString(doc.get(), "S", "RAW", &result), "C:\temp\new");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(GetString(doc.get(), "S", "HEX", &result), "AJxZZq");
}

TEST_F(IniTest, GetStringCutsToTheBufferAndClearsItWhenAbsent) {
    Doc doc = NewDoc();
    Ini_PutString(doc.get(), "S", "K", "abcdef");
    // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc" but still
    // counts as found.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Ini_GetStringIntoBuffer(doc.get(), "S", "K", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "abc");
    // A missing item returns 0 and leaves an empty string behind, not the old contents.
    EXPECT_EQ(Ini_GetStringIntoBuffer(doc.get(), "S", "MISSING", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Ini_GetStringIntoBuffer(doc.get(), "NONE", "K", buffer, sizeof buffer), 0);
}

// ---- integers ----

struct IntCase {
    const char* item;
    int result;
    // The sentinel 777 proves that Ini_GetInt writes the value only when it returns 1.
    std::int32_t value;  // expected value; the untouched sentinel 777 unless result is 1
    friend void PrintTo(const IntCase& c, std::ostream* os) { *os << c.item; }
};

class IntValues : public IniTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IntValues, FollowTheIntegerRules) {
    Doc doc = ReadText(
        "[N]\r\n"
        "PLAIN =   42   \r\n"
        "MIXED = 4x2\r\n"
        "QUOTED = \"42\"\r\n"
        "BLANKS = \" 42 \"\r\n"
        "PLUS = +7\r\n"
        "MIN = -2147483648\r\n"
        "MAX = 2147483647\r\n"
        "ABOVE = 2147483648\r\n"
        "BELOW = -2147483649\r\n"
        "ZEROS = 00000000000000000042\r\n"
        "EMPTY = \"\"\r\n"
        "BLANK = \"   \"\r\n"
        "SIGN = -\r\n"
        "TWO = +-1\r\n"
        "HEX = 0x10\r\n"
        "INNER = \"4 2\"\r\n");
    const IntCase& c = GetParam();
    std::int32_t value = 777;
    // The section is looked up as "n", so the case-insensitive match applies to every row.
    EXPECT_EQ(Ini_GetInt(doc.get(), "n", c.item, &value), c.result);
    EXPECT_EQ(value, c.value);
}

// Surrounding blanks, quotes, a leading plus and any number of leading zeros are accepted, and the
// full int32 range converts. Values one past either end are refused rather than wrapped. An empty
// or all-blank value counts as absent (0). A lone sign, two signs, a hex prefix and an inner blank
// give kIniErrNotInteger.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntValues,
    ::testing::Values(
        IntCase{"PLAIN", 1, 42}, IntCase{"MIXED", kIniErrNotInteger, 777}, IntCase{"QUOTED", 1, 42},
        IntCase{"BLANKS", 1, 42}, IntCase{"PLUS", 1, 7}, IntCase{"MIN", 1, INT32_MIN},
        IntCase{"MAX", 1, INT32_MAX}, IntCase{"ABOVE", kIniErrNotInteger, 777},
        IntCase{"BELOW", kIniErrNotInteger, 777}, IntCase{"ZEROS", 1, 42}, IntCase{"EMPTY", 0, 777},
        IntCase{"BLANK", 0, 777}, IntCase{"SIGN", kIniErrNotInteger, 777},
        IntCase{"TWO", kIniErrNotInteger, 777}, IntCase{"HEX", kIniErrNotInteger, 777},
        IntCase{"INNER", kIniErrNotInteger, 777}, IntCase{"ABSENT", 0, 777}),
    [](const auto& info) { return std::string(info.param.item); });

TEST_F(IniTest, GetIntOnAMissingSectionIsZero) {
    Doc doc = ReadText("[N]\r\nK = 1\r\n");
    std::int32_t value = 777;
    // A missing section behaves like a missing item: 0, and the value is left untouched.
    EXPECT_EQ(Ini_GetInt(doc.get(), "OTHER", "K", &value), 0);
    EXPECT_EQ(value, 777);
}

// ---- what the reader accepts ----

TEST_F(IniTest, ItemsWithoutNameOrValueAreIgnored) {
    // "K =" and "L =    " have no value and "= 5" has no name, so none of them is kept. "M=1"
    // without blanks is kept and rewritten with " = ".
    Doc doc = ReadText("[S]\r\nK =\r\nL =    \r\n= 5\r\nM=1\r\n");
    int result = -1;
    GetString(doc.get(), "S", "K", &result);
    EXPECT_EQ(result, 0);
    GetString(doc.get(), "S", "L", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\nM = 1\r\n\r\n");
}

TEST_F(IniTest, SectionHeadersFollowTheBracketRules) {
    // Lines before any header and lines without "=" are dropped. "[bad" without a closing bracket
    // and "[c] junk" with text after the bracket are not headers, so their items join the section
    // before them. "[]" opens nothing. In "[a]b]" the name runs to the last bracket. "[FIRST]"
    // becomes a section of its own beside "[ first ]".
    Doc doc = ReadText(
        "A = before any section\n"
        "[ first ]  \n"
        "X = 1\n"
        "[bad\n"
        "Y = 2\n"
        "[]\n"
        "[a]b]\n"
        "Z = 3\n"
        "[c] junk\n"
        "W = 4\n"
        "no separator here\n"
        "[FIRST]\n"
        "X = 9\n");
    EXPECT_EQ(WrittenText(doc.get()),
              "[first]\r\nX = 1\r\nY = 2\r\n\r\n"
              "[a]b]\r\nZ = 3\r\nW = 4\r\n\r\n"
              "[FIRST]\r\nX = 9\r\n\r\n");
    std::int32_t value = 0;
    EXPECT_EQ(Ini_GetInt(doc.get(), "FIRST", "X", &value), 1);
    // Items of the two same-named sections are not merged; the first section answers.
    EXPECT_EQ(value, 1) << "a look-up finds the first section of the name";
}

class LineEnds : public IniTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LineEnds, AllReadTheSame) {
    const std::string& end = GetParam();
    const std::vector<std::string> lines = {"; top",     "[S]", "",    "A = 1",
                                            "B = \"x\"", "",    "[T]", "C = 2"};
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + end;
    Doc doc = ReadText(bytes);
    // One expected text for all five kinds: each ending, NUL included, ends a line, and output is
    // always CRLF.
    EXPECT_EQ(WrittenText(doc.get()),
              "; top\r\n[S]\r\nA = 1\r\nB = \"x\"\r\n\r\n[T]\r\nC = 2\r\n\r\n");
}

std::string LineEndName(const ::testing::TestParamInfo<std::string>& info) {
    static const char* const kNames[] = {"CrLf", "Lf", "Cr", "LfCr", "Nul"};
    // Names are picked by index, so they must stay in the order of the Values below.
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Kinds, LineEnds,
                         ::testing::Values(std::string("\r\n"), std::string("\n"),
                                           std::string("\r"), std::string("\n\r"),
                                           std::string(1, '\0')),
                         LineEndName);

TEST_F(IniTest, RoundTripOfEveryKindOfItemReproducesTheText) {
    // This covers comments before headers and items, an indented header and comment, values with
    // and without blanks around "=", escaped and raw values, a chunked value, an empty item, and a
    // trailing comment.
    Doc doc = ReadText(
        "; KOLVEX settings\n"
        "; written by hand\n"
        "\n"
        "; about the first section\n"
        "  [ FIRST ]\n"
        "; the power\n"
        "POWER=500\n"
        "NAME =   \"Sensor \\\"A\\\"\"   \n"
        "PATH = \"C:\\\\data\\\\new\"\n"
        "RAW = C:\\temp\n"
        "; long one\n"
        "\t; indented\n"
        "LONG Line0001 = \"" +
        Repeat('a', 80) +
        "\"\n"
        "LONG Line0002 = \"" +
        Repeat('b', 20) +
        "\"\n"
        "[second]\n"
        "EMPTY =\n"
        "KEY = \"42\"\n"
        "; the end\n");
    // The quoted "42" is replaced by 43 under the spelling "key", while the section keeps its
    // written name "second".
    Ini_PutInt(doc.get(), "SECOND", "key", 43);
    // New items go to the end of the section they are put into.
    Ini_PutString(doc.get(), "second", "TEXT", "tab\there\r\nquote\"");
    Ini_PutInt(doc.get(), "second", "POWER", -7);
    // The new section goes after the last section but before the trailing comment. 79 c plus a
    // backslash escapes to 81 characters, so it splits into 79 c with "\\" and then a lone "\\".
    Ini_PutString(doc.get(), "THIRD", "LONG", (Repeat('c', 79) + "\\").c_str());

    const std::string expected =
        "; KOLVEX settings\r\n"
        "; written by hand\r\n"
        "\r\n"
        "; about the first section\r\n"
        "[FIRST]\r\n"
        "; the power\r\n"
        "POWER = 500\r\n"
        "NAME = \"Sensor \\\"A\\\"\"\r\n"
        "PATH = \"C:\\\\data\\\\new\"\r\n"
        "RAW = C:\\temp\r\n"
        "; long one\r\n"
        "; indented\r\n"
        "LONG Line0001 = \"" +
        Repeat('a', 80) +
        "\"\r\n"
        "LONG Line0002 = \"" +
        Repeat('b', 20) +
        "\"\r\n"
        "\r\n"
        "[second]\r\n"
        "key = 43\r\n"
        "TEXT = \"tab\\there\\r\\nquote\\\"\"\r\n"
        "POWER = -7\r\n"
        "\r\n"
        "[THIRD]\r\n"
        "LONG Line0001 = \"" +
        Repeat('c', 79) +
        "\\\"\r\n"
        "LONG Line0002 = \"\\\"\r\n"
        "\r\n"
        "; the end\r\n";
    EXPECT_EQ(WrittenText(doc.get()), expected);

    // Rereading the written text must reproduce it exactly, comments and chunking included.
    Doc reread = ReadText(expected);
    EXPECT_EQ(WrittenText(reread.get()), expected);
    int result = 0;
    EXPECT_EQ(GetString(reread.get(), "FIRST", "NAME", &result), "Sensor \"A\"");
    EXPECT_EQ(GetString(reread.get(), "FIRST", "PATH", &result), "C:\\data\\new");
    // RAW is unquoted, so its \t is still unescaped to a tab.
    EXPECT_EQ(GetString(reread.get(), "FIRST", "RAW", &result), "C:\temp");
    EXPECT_EQ(GetString(reread.get(), "FIRST", "LONG", &result), Repeat('a', 80) + Repeat('b', 20));
    EXPECT_EQ(GetString(reread.get(), "second", "TEXT", &result), "tab\there\r\nquote\"");
    // The second chunk is only half of an escape. Reading the value back intact shows that chunks
    // are joined before unescaping.
    EXPECT_EQ(GetString(reread.get(), "THIRD", "LONG", &result), Repeat('c', 79) + "\\");
    std::int32_t value = 0;
    EXPECT_EQ(Ini_GetInt(reread.get(), "FIRST", "POWER", &value), 1);
    EXPECT_EQ(value, 500);
}

// ---- bad input ----

TEST_F(IniTest, OnlyTheFirst1024CharactersOfALineCount) {
    // "K = " plus 1020 a fills exactly 1024 characters, so "TAIL = 5" on the same line is cut off.
    // The 1100-character header loses its closing bracket.
    Doc doc = ReadText("[S]\r\nK = " + Repeat('a', 1020) + "TAIL = 5\r\n[" + Repeat('h', 1100) +
                       "]\r\nN = 1\r\n");
    int result = 0;
    EXPECT_EQ(GetString(doc.get(), "S", "K", &result), Repeat('a', 1020));
    std::int32_t value = 0;
    EXPECT_EQ(Ini_GetInt(doc.get(), "S", "TAIL", &value), 0);
    // The header lost its "]" with the rest of its line, so N stays in section S.
    EXPECT_EQ(Ini_GetInt(doc.get(), "S", "N", &value), 1);
    EXPECT_EQ(value, 1);
}

TEST_F(IniTest, NulBytesEndLines) {
    const char raw[] = "[S]\0A = 1\0\0B = \"x\0y\"\0C = 2";
    Doc doc = ReadText(std::string(raw, sizeof raw - 1));
    int result = 0;
    // The NUL after x ends B's line, leaving an unclosed opening quote that is kept as a literal
    // character. The rest, "y\"", has no "=" and is dropped.
    EXPECT_EQ(GetString(doc.get(), "S", "B", &result), "\"x");
    // B is written back without quotes, exactly as its text was read.
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\nA = 1\r\nB = \"x\r\nC = 2\r\n\r\n");
}

TEST_F(IniTest, BinaryJunkIsSurvivedAndWhatFollowsIsRead) {
    std::string bytes;
    // A fixed seed and a linear congruential step give the same 256 KiB of bytes on every run. The
    // top byte of each state becomes one byte of input.
    std::uint32_t state = 12345;
    for (int i = 0; i < 256 * 1024; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    // The line feed makes sure "[END]" starts a line of its own after the junk.
    Doc doc = ReadText(bytes + "\n[END]\nOK = 1\n");
    std::int32_t value = 0;
    EXPECT_EQ(Ini_GetInt(doc.get(), "END", "OK", &value), 1);
    EXPECT_EQ(value, 1);

    // Whatever was kept from the junk must survive a write and reread unchanged.
    Doc reread = ReadText(WrittenText(doc.get()));
    EXPECT_EQ(WrittenText(reread.get()), ReadBytes(PathOf("out.ini")));
}

TEST_F(IniTest, TenMegabyteFileIsReadWhole) {
    std::string bytes = "[BIG]\r\n";
    const std::string tail = " = " + Repeat('v', 90) + "\r\n";
    // Each line is about 100 bytes, so the loop stops after roughly 100000 items, once the text
    // reaches 10 MiB.
    for (int i = 0; bytes.size() < 10 * 1024 * 1024; ++i)
        bytes += "K" + std::to_string(i) + tail;
    bytes += "LAST = 7\r\n";
    Doc doc = ReadText(bytes);
    std::int32_t value = 0;
    EXPECT_EQ(Ini_GetInt(doc.get(), "BIG", "LAST", &value), 1);
    EXPECT_EQ(value, 7);
    int result = 0;
    // K50000 lies about halfway through the file, so its value proves that the middle was not
    // skipped.
    EXPECT_EQ(GetString(doc.get(), "BIG", "K50000", &result), Repeat('v', 90));
}

// A file of the bound is read; one byte more and nothing of it is, the document staying as it
// was. The files are sparse: their size costs no disk.
TEST_F(IniTest, FileOverTheSizeBoundIsRefusedUnread) {
    ASSERT_EQ(kIniMaxFileBytes, 16u * 1024 * 1024);
    struct Case {
        std::uintmax_t size;
        int result;
        int found;  // of the file's own item
    };
    // The cases are exactly the bound (read, item found), one byte over (refused), and far over
    // (refused).
    for (const Case& c :
         {Case{kIniMaxFileBytes, 0, 1}, Case{kIniMaxFileBytes + 1, kIniErrFileTooLarge, 0},
          Case{std::uintmax_t{268} * 1024 * 1024, kIniErrFileTooLarge, 0}}) {
        SCOPED_TRACE(c.size);
        const std::string path = PathOf("big.ini");
        WriteBytes(path, "[F]\r\nL = 2\r\n");
        // Resizing pads the file with zero bytes after the item. Since NUL ends a line, the item
        // is still read when the file has exactly the bound's size.
        fs::resize_file(path, c.size);
        Doc doc = NewDoc();
        Ini_PutInt(doc.get(), "S", "K", 1);
        EXPECT_EQ(Ini_ReadFromFile(doc.get(), path.c_str()), c.result);
        std::int32_t value = 0;
        EXPECT_EQ(Ini_GetInt(doc.get(), "F", "L", &value), c.found);
        // K is still there even after a successful read, so a read adds to the document rather
        // than replacing it.
        EXPECT_EQ(Ini_GetInt(doc.get(), "S", "K", &value), 1);
        EXPECT_EQ(value, 1);
    }
}

// A device has no size to check beforehand: its stream is cut off at the bound, where an
// endless one would otherwise keep the reader forever.
TEST_F(IniTest, EndlessStreamIsRefusedAtTheSizeBound) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    Doc doc = NewDoc();
    Ini_PutInt(doc.get(), "S", "K", 1);
    // /dev/zero never ends; the read stops at the bound with kIniErrFileTooLarge, and the
    // document's text stays as it was.
    EXPECT_EQ(Ini_ReadFromFile(doc.get(), "/dev/zero"), kIniErrFileTooLarge);
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\nK = 1\r\n\r\n");
}

TEST_F(IniTest, MissingOrUnreadableFileLeavesTheDocumentAsItWas) {
    Doc doc = NewDoc();
    Ini_PutInt(doc.get(), "S", "K", 1);
    EXPECT_EQ(Ini_ReadFromFile(doc.get(), PathOf("missing.ini").c_str()), kIniErrCannotOpen);
    fs::create_directory(PathOf("a-folder"));
    // A folder cannot be read as a file; any negative result is accepted.
    EXPECT_LT(Ini_ReadFromFile(doc.get(), PathOf("a-folder").c_str()), 0);
    EXPECT_EQ(WrittenText(doc.get()), "[S]\r\nK = 1\r\n\r\n");

    Doc empty = NewDoc();
    EXPECT_EQ(Ini_ReadFromFile(empty.get(), PathOf("missing.ini").c_str()), kIniErrCannotOpen);
    std::int32_t value = 0;
    // A failed read leaves a new document empty.
    EXPECT_EQ(Ini_GetInt(empty.get(), "S", "K", &value), 0);
}

// ---- writing through the temporary file ----

class IniWriteTest : public IniTest {
  protected:
    void SetUp() override {
        IniTest::SetUp();
        target = PathOf("Parameter.ini");
        WriteBytes(target, kOldText);
        doc = NewDoc();
        // 200 items of this value make a text of several kilobytes, larger than the 1000-byte file
        // limit used in the write-error test.
        for (int i = 0; i < 200; ++i) {
            Ini_PutString(doc.get(), "PARAMETER", ("ITEM" + std::to_string(i)).c_str(),
                          "a value long enough to make the text several kilobytes");
        }
    }

    // The target holds this before every write, so a byte-for-byte match proves a failed write
    // left it untouched.
    static constexpr const char* kOldText = "[OLD]\r\nKEEP = 1\r\n\r\n";
    std::string target;
    Doc doc;
};

// On Windows the replacement must go over an existing target in one step as well (a plain
// rename refuses to), and the text must reach the file byte for byte.
TEST_F(IniWriteTest, ReplacesTheTargetKeepingItsModeAndLeavesNoTemporaryFile) {
#ifndef _WIN32
    ::chmod(target.c_str(), 0640);
#endif
    // An unrelated file already holds a temporary name, so the writer must choose another name and
    // leave this file alone.
    WriteBytes(PathOf("ini$$0.CVI"), "someone else's");
    Doc small = NewDoc();
    Ini_PutString(small.get(), "PARAMETER", "FILE TYPE:", "Parameter File");
    Ini_PutInt(small.get(), "PARAMETER", "POWER", 500);

    EXPECT_EQ(Ini_WriteToFile(small.get(), target.c_str()), 0);
    EXPECT_EQ(ReadBytes(target),
              "[PARAMETER]\r\nFILE TYPE: = \"Parameter File\"\r\nPOWER = 500\r\n\r\n");
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The replaced target keeps the 0640 permission bits set before the write.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
#endif
    EXPECT_EQ(ReadBytes(PathOf("ini$$0.CVI")), "someone else's");
    // Only the target and the unrelated file remain, so no temporary file is left behind.
    EXPECT_EQ(Listing(), (std::set<std::string>{"Parameter.ini", "ini$$0.CVI"}));
}

TEST_F(IniWriteTest, RelativePathWritesIntoTheWorkingFolder) {
    const fs::path before = fs::current_path();
    // The working folder is restored before any check, so a failing test does not leave the
    // process inside a folder that TearDown deletes.
    fs::current_path(folder);
    const int result = Ini_WriteToFile(doc.get(), "Parameter.ini");
    fs::current_path(before);
    EXPECT_EQ(result, 0);
    // rfind at 0 is a starts-with test on the new text.
    EXPECT_EQ(ReadBytes(target).rfind("[PARAMETER]\r\nITEM0 = ", 0), 0u);
    EXPECT_EQ(Listing(), std::set<std::string>{"Parameter.ini"});
}

TEST_F(IniWriteTest, NoFreeTemporaryNameLeavesTheTargetIntact) {
    // Every name from ini$$0.CVI to ini$$999.CVI is taken, so the writer has no free temporary
    // name.
    for (int n = 0; n < 1000; ++n)
        WriteBytes(PathOf("ini$$" + std::to_string(n) + ".CVI"), "");
    const std::set<std::string> before = Listing();

    // The write fails with kIniErrNoTempFile, the target keeps the old text, and no file is added.
    EXPECT_EQ(Ini_WriteToFile(doc.get(), target.c_str()), kIniErrNoTempFile);
    EXPECT_EQ(ReadBytes(target), kOldText);
    EXPECT_EQ(Listing(), before);
}

#ifndef _WIN32
// A real write error that also hits root: the kernel refuses to grow a file beyond the
// process's file size limit (EFBIG once SIGXFSZ is ignored).
TEST_F(IniWriteTest, WriteErrorLeavesTheTargetIntactAndRemovesTheTemporaryFile) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes the oversized write fail with EFBIG instead of killing the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, to 1000 bytes, below the size of the document's text, so the
    // write to the temporary file fails partway.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the handler are restored before any check, so later file writes by the test
    // and the runner are not cut.
    const int result = Ini_WriteToFile(doc.get(), target.c_str());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // kIniErrWriteFailed is returned, the target keeps its old text, and the partly written
    // temporary file is gone.
    EXPECT_EQ(result, kIniErrWriteFailed);
    EXPECT_EQ(ReadBytes(target), kOldText);
    EXPECT_EQ(Listing(), std::set<std::string>{"Parameter.ini"});
}
#endif

TEST_F(IniWriteTest, UnwritableTargetsAreRefused) {
    const std::string regularFile = PathOf("plain");
    WriteBytes(regularFile, "x");
    // A path that treats a regular file as a folder cannot be written.
    EXPECT_EQ(Ini_WriteToFile(doc.get(), (regularFile + "/Parameter.ini").c_str()),
              kIniErrTargetNotWritable);
    fs::create_directory(PathOf("sub"));
    // A folder given as the target is refused as well.
    EXPECT_EQ(Ini_WriteToFile(doc.get(), PathOf("sub").c_str()), kIniErrTargetNotWritable);
    // Neither refusal creates anything, either beside the target or inside the folder.
    EXPECT_EQ(Listing(), (std::set<std::string>{"Parameter.ini", "plain", "sub"}));
    EXPECT_TRUE(fs::is_empty(PathOf("sub")));
    EXPECT_EQ(ReadBytes(regularFile), "x");

#ifndef _WIN32
    if (::geteuid() != 0) {  // permissions only bind ordinary users
        ::chmod(folder.c_str(), 0555);
        // With the folder read-only, no temporary file can be made there; any negative result
        // counts. The mode is restored before the checks so TearDown can remove the folder.
        EXPECT_LT(Ini_WriteToFile(doc.get(), target.c_str()), 0);
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(ReadBytes(target), kOldText);
    }
#endif
}

}  // namespace

// The identification the program's INI files start with: the check is exact, letter case
// included, and a missing item matches nothing but an empty expectation.
TEST(IniFileHeader, ChecksTypeAndVersionExactly) {
    struct Case {
        const char* text;
        bool typeMatches;
        bool versionMatches;
    };
    // The rows cover an exact match, a type in lower case with another version, a missing type,
    // the items under another section, and an empty file.
    const Case cases[] = {
        {"[GENERAL INFO]\nFILE TYPE: = \"Parameter File\"\nSCOPE VERSION: = \"KOLVEX-Dodid "
         "V1.1\"\n",
         true, true},
        {"[GENERAL INFO]\nFILE TYPE: = \"parameter file\"\nSCOPE VERSION: = \"KOLVEX-Dodid "
         "V1.0\"\n",
         false, false},
        {"[GENERAL INFO]\nSCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\n", false, true},
        {"[OTHER]\nFILE TYPE: = \"Parameter File\"\n", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        IniText* ini = Ini_New(0);
        ASSERT_NE(ini, nullptr);
        // The same path is truncated and rewritten for each case.
        const std::string path = ::testing::TempDir() + "header.ini";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        ASSERT_EQ(Ini_ReadFromFile(ini, path.c_str()), 0) << c.text;
        // The checks read "FILE TYPE:" and "SCOPE VERSION:" from the [GENERAL INFO] section and
        // compare them with the expected strings.
        const FileHeaderCheck check = CheckFileHeader(ini, "Parameter File", "KOLVEX-Dodid V1.1");
        EXPECT_EQ(check.typeMatches, c.typeMatches) << c.text;
        EXPECT_EQ(check.versionMatches, c.versionMatches) << c.text;
        Ini_Dispose(ini);
    }
}
