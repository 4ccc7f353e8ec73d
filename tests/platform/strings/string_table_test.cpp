// Tests of the string tables: row scanning, the packed form, escapes, missing labels, the
// "stringtest" mode and the start-up loading order.
#include "platform/strings/string_table.h"

#include "platform/config/config.h"
#include "platform/config/xml.h"
#include "platform/files/file_layer.h"
#include "platform/log.h"
#include "support/files.h"
#include "platform/zxml_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Builds one spreadsheet row with the label in the first data cell and the text in the second,
// wrapped in the attributes and cell styles a real sheet carries, so the scanner has to skip them.
std::string Row(const std::string& label, const std::string& text)
{
    return "<Row ss:AutoFitHeight=\"0\">\n  <Cell><Data ss:Type=\"String\">" + label +
           "</Data></Cell>\n  <Cell ss:StyleID=\"s1\"><Data ss:Type=\"String\">" + text +
           "</Data></Cell>\n</Row>\n";
}

// Wraps rows in a minimal workbook. Several tests call LoadBuffer on bare rows without this
// wrapper, which shows the scanner only looks for rows and never needs the enclosing document.
std::string Sheet(const std::string& rows)
{
    return "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Sheet1\"><Table>\n" + rows +
           "</Table></Worksheet></Workbook>\n";
}

using zxmltest::Pack;

class StringTableTest : public ::testing::Test
{
protected:
    // Each test logs to its own scratch folder and starts with "stringtest" off, so LogText sees
    // only this test's lines and masking from an earlier test cannot leak in.
    void SetUp() override
    {
        fs::create_directories(mRoot / "log");
        SetLogFolder((mRoot / "log").c_str());
        SetConfig("stringtest", "0");
    }
    // Undoes every global setting SetUp or a test changed: the log folder, the masking mode and
    // the path map that SetDataFolders or InitFileSystem filled.
    void TearDown() override
    {
        SetLogFolder(nullptr);
        SetConfig("stringtest", "0");
        ClearPathMap();
    }
    std::string LogText() const { return testsupport::ReadFile(mRoot / "log" / "logfile.txt"); }
    // ASSERT_TRUE inside a void helper only returns from this helper, so a failed load still lets
    // the calling test go on to its own checks.
    void Load(const std::string& text)
    {
        ASSERT_TRUE(mTable.LoadBuffer(text.data(), static_cast<uint32_t>(text.size())));
    }
    static void Write(const fs::path& path, const std::string& text)
    {
        testsupport::WriteFile(path, text);
    }
    // The default arguments are empty strings, so Get("X") still passes two arguments to
    // GetString.
    std::string Get(const char* label, const char* a1 = "", const char* a2 = "")
    {
        return mTable.GetString(TString(label), TString(a1), TString(a2)).c_str();
    }

    // mScratch is declared before mRoot, so it is built first and mRoot can take its path.
    testsupport::ScratchFolder mScratch{"mw_strings"};
    fs::path mRoot = mScratch.Path();
    TStringTable mTable;
};

} // namespace

TEST_F(StringTableTest, RowsGiveLabelAndTextFromTheirFirstTwoDataCells)
{
    Load(Sheet(Row("HELLO", "Hello there") + Row("BYE", "Good  bye") +
               "<Row><Cell><Data>A</Data></Cell><Cell><Data>1</Data></Cell>"
               "<Cell><Data>ignored</Data></Cell></Row>"));
    // The third row has a third data cell, but the count is still three, one entry per row; cells
    // past the second are ignored.
    EXPECT_EQ(mTable.GetCount(), 3);
    EXPECT_EQ(Get("HELLO"), "Hello there");
    EXPECT_EQ(Get("BYE"), "Good  bye"); // raw text: spaces are not normalised
    EXPECT_EQ(Get("A"), "1");
}

TEST_F(StringTableTest, OneCellRowStoresAnEmptyTextAndDoesNotReachIntoTheNextRow)
{
    // The third row has a cell but no Data element. It adds nothing, which is why the count is
    // three for four rows.
    Load(Sheet("<Row><Cell><Data>LONELY</Data></Cell></Row>\n" + Row("NEXT", "text") +
               "<Row><Cell>no data</Cell></Row>" + Row("LAST", "end")));
    EXPECT_EQ(mTable.GetCount(), 3);
    EXPECT_TRUE(mTable.HasLabel(TString("LONELY")));
    EXPECT_EQ(Get("LONELY"), "");
    EXPECT_EQ(Get("NEXT"), "text");
    EXPECT_EQ(Get("LAST"), "end");
}

// Ten megabytes of rows without data cells: each row's search for its cells stops at the next
// row (searched to the end of the table, this took over a minute).
TEST_F(StringTableTest, RowsWithoutDataCellsAreSkippedRowByRow)
{
    std::string rows;
    const std::string empty = "<Row><Cell>no data</Cell></Row>\n";
    while (rows.size() < (10u << 20))
        rows += empty;
    Load(Sheet(Row("FIRST", "1") + rows + Row("LAST", "end")));
    EXPECT_EQ(mTable.GetCount(), 2);
    EXPECT_EQ(Get("FIRST"), "1");
    EXPECT_EQ(Get("LAST"), "end");
}

TEST_F(StringTableTest, CellTextIsRawTextWithEntitiesDecoded)
{
    // Not parsed as XML: only the bytes between ">" and "<" count, and references are decoded.
    Load("junk before <Row><Data>AMP</Data><Data>a &amp; b &lt;c&gt; &#65;</Data></Row>"
         "<Row><Data x=\"1\">Q</Data><Data>\"quoted\"  text</Data>");
    EXPECT_EQ(Get("AMP"), "a & b <c> A");
    EXPECT_EQ(Get("Q"), "\"quoted\"  text");
}

TEST_F(StringTableTest, UnterminatedCellsAreSafe)
{
    // Each Load adds to the same table. With no closing "<", the text runs to the end of the
    // buffer.
    Load("<Row><Data>L</Data><Data>no end");
    EXPECT_EQ(Get("L"), "no end");
    Load("<Row><Data>M");
    EXPECT_EQ(Get("M"), "");
    // The buffer ends inside the opening tag, so no label bytes can be read. The row is still
    // stored, under the empty label.
    Load("<Row><Data");
    EXPECT_TRUE(mTable.HasLabel(TString("")));
}

TEST_F(StringTableTest, LaterEntriesReplaceEarlierOnesAndReloadEmpties)
{
    Load(Sheet(Row("A", "first") + Row("B", "b")));
    Load(Sheet(Row("A", "second")));
    EXPECT_EQ(Get("A"), "second");
    EXPECT_EQ(Get("B"), "b");
    // Reload empties the table before it tries the file. When the file is missing it returns false
    // with the table left empty, unlike LoadFile, which keeps the old entries.
    EXPECT_FALSE(mTable.Reload(TString("user:does_not_exist.xml")));
    EXPECT_EQ(mTable.GetCount(), 0);
}

TEST_F(StringTableTest, PackedFileScansLikeThePlainOne)
{
    std::string plain = Sheet(Row("P", "packed &amp; plain") + Row("Q", "q"));
    std::vector<char> packed = Pack(plain);
    ASSERT_TRUE(mTable.LoadBuffer(packed.data(), static_cast<uint32_t>(packed.size())));
    EXPECT_EQ(mTable.GetCount(), 2);
    EXPECT_EQ(Get("P"), "packed & plain");

    // A damaged stream leaves the table as it was.
    std::vector<char> damaged = packed;
    // Inverts every byte from offset 12 to the end and leaves the first 12 as they are, so the
    // buffer still starts like a packed stream but its body is corrupt.
    for (size_t i = 12; i < damaged.size(); ++i)
    {
        damaged[i] = static_cast<char>(~damaged[i]);
    }
    std::string before = Get("P");
    EXPECT_FALSE(mTable.LoadBuffer(damaged.data(), static_cast<uint32_t>(damaged.size())));
    // Cut to 11 bytes, the packed buffer is also refused, and it too leaves the table unchanged.
    EXPECT_FALSE(mTable.LoadBuffer(packed.data(), 11));
    EXPECT_EQ(mTable.GetCount(), 2);
    EXPECT_EQ(Get("P"), before);
}

TEST_F(StringTableTest, NumberedEscapesSelectArguments)
{
    // With two arguments, %6%, %0% and %3% each point at no argument and become empty. %0001%
    // reads as argument 1, so leading zeros are allowed.
    Load(Row("F", "Found %1% of %2%") + Row("SIX", "[%6%][%0%][%3%]") + Row("LEAD", "[%0001%]"));
    EXPECT_EQ(Get("F", "3", "7"), "Found 3 of 7");
    EXPECT_EQ(Get("SIX", "a", "b"), "[][][]");
    EXPECT_EQ(Get("LEAD", "one"), "[one]");
    // Five arguments are accepted. The text uses only %1% and %2%, so arguments 3 to 5 are dropped
    // without a log line.
    EXPECT_EQ(mTable
                  .GetString(TString("F"), TString("1"), TString("2"), TString("3"), TString("4"),
                             TString("5"))
                  .c_str(),
              std::string("Found 1 of 2"));
}

TEST_F(StringTableTest, PercentEscapesAndUnmatchedPercents)
{
    Load(Row("PCT", "100%%") + Row("TRAIL", "100%") + Row("OFF", "50% off"));
    EXPECT_EQ(Get("PCT"), "100%");
    // "%%" is a proper escape, so reading PCT must not add a "Non-matched" line to the log.
    EXPECT_EQ(LogText().find("Non-matched"), std::string::npos);
    EXPECT_EQ(Get("TRAIL"), "100%");
    EXPECT_NE(LogText().find(": Non-matched percent (%) escape found in string TRAIL, '100%'\n"),
              std::string::npos)
        << LogText();
    // An unmatched "%" inside the text is dropped from the output, giving "50 off". A trailing
    // one, as in TRAIL, is kept as written. Both are logged.
    EXPECT_EQ(Get("OFF"), "50 off");
    EXPECT_NE(LogText().find(": Non-matched percent (%) escape found in string OFF, '50% off'\n"),
              std::string::npos);
}

TEST_F(StringTableTest, LabelEscapesAndLabelArguments)
{
    Load(Row("NAME", "Ann") + Row("HELLO", "Hello %NAME%") + Row("GREET", "Hello %1%") +
         Row("RAW", "keeps %1% inside") + Row("MISS", "[%NOPE%]"));
    EXPECT_EQ(Get("HELLO"), "Hello Ann");
    // An argument that is exactly a label reference is replaced by that label's text. "%%" becomes
    // a single "%", and a broken or unknown reference becomes empty.
    EXPECT_EQ(Get("GREET", "%NAME%"), "Hello Ann");
    EXPECT_EQ(Get("GREET", "%%"), "Hello %");
    EXPECT_EQ(Get("GREET", "%NAME"), "Hello ");
    EXPECT_EQ(Get("GREET", "%NOPE%"), "Hello ");
    EXPECT_EQ(Get("GREET", "Bob"), "Hello Bob");
    // A player's name comes escaped for the text layout (a backslash before each "%"), so none
    // of it is a reference: it fills its place as it is.
    EXPECT_EQ(Get("GREET", "\\%NAME\\%"), "Hello \\%NAME\\%");
    EXPECT_EQ(Get("GREET", "a%1%"), "Hello a%1%");
    // Inserted texts are not scanned again.
    EXPECT_EQ(Get("GREET", "%RAW%"), "Hello keeps %1% inside");
    EXPECT_EQ(Get("GREET", "50%"), "Hello 50%");
    EXPECT_EQ(Get("MISS"), "[]");
}

// Asked again and again, as a screen asks for its texts every frame, a missing label or a text of
// an unmatched "%" is said once; a table loaded anew says it again.
TEST_F(StringTableTest, MissingLabelGivesHashesAndALogLineOnce)
{
    Load(Row("TRAIL", "100%"));
    // Counts every occurrence of a line in the whole log. Searching on from at + 1 finds
    // overlapping matches too.
    const auto count = [this](const std::string& line)
    {
        const std::string log = LogText();
        size_t times = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++times;
        return times;
    };
    // Three rounds stand in for three frames. Each lookup repeats, but the log should gain one
    // line per problem.
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(Get("NOT_THERE"), "#####");
        EXPECT_EQ(Get(""), "#####");
        EXPECT_EQ(Get("TRAIL"), "100%");
    }
    EXPECT_EQ(count(":  ##### : Missing string for label 'NOT_THERE'\n"), 1u) << LogText();
    EXPECT_EQ(count(":  ##### : Missing string for label ''\n"), 1u) << LogText();
    EXPECT_EQ(count(": Non-matched percent (%) escape found in string TRAIL, '100%'\n"), 1u);
    // Clearing and loading again resets the memory of what was already reported, so each problem
    // is logged a second time, for a total of two.
    mTable.Clear();
    Load(Row("TRAIL", "100%"));
    Get("NOT_THERE");
    Get("TRAIL");
    EXPECT_EQ(count("Missing string for label 'NOT_THERE'"), 2u);
    EXPECT_EQ(count("Non-matched percent"), 2u);
}

TEST_F(StringTableTest, StringTestModeMasksEveryByteButSpaces)
{
    Load(Row("HI", "Hi there") + Row("ARG", "%1%!"));
    SetConfig("stringtest", "1");
    // Masking happens after arguments are filled in. "%1%!" with "a b" becomes "a b!" and then "x
    // xx". The "#####" for a missing label is not masked.
    EXPECT_EQ(Get("HI"), "xx xxxxx");
    EXPECT_EQ(Get("ARG", "a b"), "x xx");
    EXPECT_EQ(Get("MISSING"), "#####");
    SetConfig("stringtest", "0");
    EXPECT_EQ(Get("HI"), "Hi there");
}

TEST_F(StringTableTest, FlashLabelsAreExportedInTwoGroups)
{
    Load(Row("FLASH_B", "") + Row("flash01_02", "") + Row("FLASH_A", "") + Row("flash7", "") +
         Row("flashy", "") + Row("OTHER", "") + Row("flash00_1x", ""));
    // The list already holds "keep". Exported labels are appended after it rather than replacing
    // it.
    std::vector<TString> list{TString("keep")};
    mTable.ExportFlashStrings(list);
    std::vector<std::string> names;
    for (const TString& name : list)
    {
        names.emplace_back(name.c_str());
    }
    // The expected order puts the "FLASH_" labels first, sorted, then the lower-case "flash"
    // labels whose next character is a digit, sorted. "flashy" and "OTHER" are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"keep", "FLASH_A", "FLASH_B", "flash00_1x",
                                               "flash01_02", "flash7"}));
}

TEST_F(StringTableTest, FilesLoadThroughTheFileLayerPlainAndPacked)
{
    fs::path user = mRoot / "user";
    Write(user / "plain.xml", Sheet(Row("A", "from plain")));
    std::vector<char> packed = Pack(Sheet(Row("A", "from packed") + Row("B", "b")));
    Write(user / "packed.xml", std::string(packed.begin(), packed.end()));
    // The first folder given here is the one that "user:" names resolve to, so both files are
    // reached through the file layer.
    SetDataFolders(TString(user.c_str()), TString((mRoot / "common").c_str()),
                   TString((mRoot / "desktop").c_str()));
    EXPECT_TRUE(mTable.LoadFile(TString("user:plain.xml")));
    EXPECT_EQ(Get("A"), "from plain");
    EXPECT_TRUE(mTable.LoadFile(TString("user:packed.xml")));
    EXPECT_EQ(Get("A"), "from packed");
    EXPECT_FALSE(mTable.LoadFile(TString("user:missing.xml")));
    // The failed load of a missing file leaves the two entries from the packed file in place.
    EXPECT_EQ(mTable.GetCount(), 2);
}

// The string files of the data folders are anyone's: past the largest document, plain or packed,
// one is refused unread or unpacked, and the table keeps what it held.
TEST_F(StringTableTest, StringFilesPastTheLargestDocumentAreRefused)
{
    fs::path user = mRoot / "user";
    // kMaxPackedXmlFileBytes spaces make both documents larger than the limit. The plain one is
    // refused before it is read. The packed one is small on disk but too large once unpacked.
    const std::string padding(kMaxPackedXmlFileBytes, ' ');
    Write(user / "strings_plain.xml", Sheet(Row("PLAIN", "p") + padding));
    std::vector<char> bomb = Pack(Sheet(Row("BOMB", "b") + padding));
    Write(user / "strings_bomb.xml", std::string(bomb.begin(), bomb.end()));
    Write(user / "strings_ok.xml", Sheet(Row("OK", "ok")));
    SetDataFolders(TString(user.c_str()), TString(), TString());
    EXPECT_FALSE(mTable.LoadFile(TString("user:strings_plain.xml")));
    EXPECT_FALSE(mTable.LoadFile(TString("user:strings_bomb.xml")));
    EXPECT_TRUE(mTable.LoadFile(TString("user:strings_ok.xml")));
    EXPECT_FALSE(mTable.HasLabel(TString("PLAIN")));
    EXPECT_FALSE(mTable.HasLabel(TString("BOMB")));
    EXPECT_EQ(Get("OK"), "ok");
    const std::string log = LogText();
    // The plain refusal names the resolved path on disk and the byte limit. The packed failure
    // names the "user:" path.
    EXPECT_NE(log.find(": Strings: the string file '" + (user / "strings_plain.xml").string() +
                       "' was not read: it is larger than 16782361 bytes\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(": Strings: the packed string file 'user:strings_bomb.xml' could not be "
                       "read\n"),
              std::string::npos)
        << log;
}

TEST_F(StringTableTest, StartUpLoadsStringsXmlThenUserThenCommonStringFiles)
{
    fs::path assets = mRoot / "assets";
    fs::path user = mRoot / "user";
    fs::path common = mRoot / "common";
    // strings.xml lives under "assets" relative to the working directory. OVER is defined three
    // times, so its final value shows which file loaded last.
    Write(assets / "strings.xml", Sheet(Row("BASE", "base") + Row("OVER", "assets")));
    Write(user / "strings_fr.xml", Sheet(Row("OVER", "user") + Row("U", "u")));
    // The expectations show how start-up picks files. The name must start with "string", in any
    // case, and may end in ".bak" or ".xmlz". A name with the prefix later on, such as
    // mystrings.xml, is skipped, as are files in subfolders.
    Write(user / "Strings2.XML.bak", Sheet(Row("U2", "u2")));
    Write(user / "other.xml", Sheet(Row("NO", "no")));
    Write(user / "sub" / "strings_deep.xml", Sheet(Row("DEEP", "deep")));
    Write(common / "string_extra.xml", Sheet(Row("OVER", "common") + Row("C", "c")));
    Write(common / "mystrings.xml", Sheet(Row("NO2", "no")));
    std::vector<char> packed = Pack(Sheet(Row("Z", "zipped")));
    Write(common / "strings_z.xmlz", std::string(packed.begin(), packed.end()));

    // The working directory is switched so that the relative "assets" folder resolves under the
    // scratch root. It is restored before the checks, so a failing check cannot leave later tests
    // in the scratch folder.
    fs::path previous = fs::current_path();
    fs::current_path(mRoot);
    // The order matters: clear the old path map, name the data folders, then build the file
    // system, and only then look up the string files.
    ClearPathMap();
    SetDataFolders(TString(user.c_str()), TString(common.c_str()), TString());
    InitFileSystem();
    bool loaded = LoadStartupStringTables(mTable);
    fs::current_path(previous);

    EXPECT_TRUE(loaded);
    EXPECT_EQ(Get("BASE"), "base");
    EXPECT_EQ(Get("OVER"), "common"); // assets, then user, then common
    EXPECT_EQ(Get("U"), "u");
    EXPECT_EQ(Get("U2"), "u2");
    EXPECT_EQ(Get("C"), "c");
    EXPECT_EQ(Get("Z"), "zipped");
    EXPECT_FALSE(mTable.HasLabel(TString("NO")));
    EXPECT_FALSE(mTable.HasLabel(TString("NO2")));
    EXPECT_FALSE(mTable.HasLabel(TString("DEEP")));
}

// The user folder's string files are still loaded even though the result is false; the false only
// reports that assets/strings.xml was missing.
TEST_F(StringTableTest, StartUpWithoutStringsXmlReportsFalse)
{
    fs::path user = mRoot / "user";
    Write(user / "strings_only.xml", Sheet(Row("U", "u")));
    fs::create_directories(mRoot / "assets");
    fs::path previous = fs::current_path();
    fs::current_path(mRoot);
    ClearPathMap();
    SetDataFolders(TString(user.c_str()), TString(), TString());
    InitFileSystem();
    bool loaded = LoadStartupStringTables(mTable);
    fs::current_path(previous);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Get("U"), "u");
}

TEST_F(StringTableTest, MutatedFilesAndTextsNeverCrash)
{
    const std::string base = Sheet(Row("A", "Found %1% of %2%, 100%% &amp; %B%") +
                                   Row("B", "b &#65; %3") + Row("C", "%"));
    std::vector<char> packed = Pack(base);
    // A fixed seed makes every run try the same 300 mutations, so a crash can be reproduced.
    std::mt19937 random(777);
    const std::string alphabet = "<>%&#;RowDat1 \xC3\xFF";
    const char* const arguments[] = {"", "%%", "%A%", "%B", "x", "%"};
    for (int round = 0; round < 300; ++round)
    {
        // Every fourth round mutates the packed form instead of the plain one, which exercises the
        // unpacking path. The alphabet mixes markup bytes, escapes and non-ASCII bytes.
        std::string text = zxmltest::Mutate(
            round % 4 == 3 ? std::string(packed.begin(), packed.end()) : base, random, alphabet);
        TStringTable table;
        table.LoadBuffer(text.data(), static_cast<uint32_t>(text.size()));
        // The empty label and arguments with broken escapes push the missing-label and reference
        // paths with damaged text.
        for (const char* label : {"A", "B", "C", ""})
        {
            table.GetString(TString(label), TString(arguments[random() % 6]),
                            TString(arguments[random() % 6]), TString(arguments[random() % 6]));
        }
    }
    // Reaching this line is the whole check. LoadBuffer results and returned strings are ignored
    // on purpose.
    SUCCEED();
}
