#include "records/Quickinireader.h"

#include "common/FileBytes.h"
#include "common/TempProgramFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace {
// Mixed line ends on purpose: CR LF, lone LF and lone CR all end a line.
const char kIni[] =
    "Orphan=1\r\n"
    "[MAIN]\r\n"
    "  Spaced Key  =  spaced value  \r\n"
    "Int=42\r\n"
    "Neg=-17\n"
    "Frac=12.5\r"
    "Trail=12abc\r\n"
    "Big=99999999999\r\n"
    "Empty=\r\n"
    "Word\r\n"
    "Eq=a=b=c\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    ";Comment=5\r\n"
    "Name=Smith [Jr]\r\n"
    "AfterName=7\r\n"
    "Flt=1.5e2\r\n"
    "Comma=1,5\r\n"
    "Huge=1e39\r\n"
    "BoolTwo=2\r\n"
    "BoolZero=0\r\n"
    "BoolNeg=-3\r\n"
    "BoolWord=yes\r\n"
    "\r\n"
    "[lower]\r\n"
    "X=1\r\n"
    "[MAIN]\r\n"
    "Second=1\r\n"
    " [INDENTED]\r\n"
    "Y=2\r\n"
    "[OTHER]\r\n"
    "Z=3\r\n";

class QuickIniReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { WriteFileBytes(path(), QByteArray(kIni)); }
    QString path() const { return folder.filePath(QStringLiteral("t.ini")); }
    TempProgramFolder folder;
};

struct Row {
    const char *section;
    const char *key;
    std::variant<int, float, bool, const char *> def;
    std::variant<int, float, bool, const char *> expected;
};

void checkRow(TQuickIniReader &ini, const Row &row)
{
    SCOPED_TRACE(std::string(row.section) + "/" + row.key);
    const QString s = QString::fromLatin1(row.section), k = QString::fromLatin1(row.key);
    if (auto d = std::get_if<int>(&row.def))
        EXPECT_EQ(ini.ReadIniInteger(s, k, *d), std::get<int>(row.expected));
    else if (auto f = std::get_if<float>(&row.def))
        EXPECT_EQ(ini.ReadIniFloat(s, k, *f), std::get<float>(row.expected));
    else if (auto b = std::get_if<bool>(&row.def))
        EXPECT_EQ(ini.ReadIniBool(s, k, *b), std::get<bool>(row.expected));
    else
        EXPECT_EQ(ini.ReadIniString(s, k, QString::fromLatin1(std::get<const char *>(row.def))),
                  QString::fromLatin1(std::get<const char *>(row.expected)));
}
}

TEST_F(QuickIniReaderTest, LookUpsConvertOrFallBackToTheDefault)
{
    const Row rows[] = {
        {"MAIN", "Spaced Key", "d", "spaced value"},
        {"MAIN", "spaced key", "d", "spaced value"},  // keys ignore letter case
        {"MAIN", "Int", -1, 42},
        {"MAIN", "Neg", -1, -17},
        {"MAIN", "Frac", -1, -1},                      // an integer with a fraction
        {"MAIN", "Trail", -1, -1},
        {"MAIN", "Big", -1, -1},                       // beyond 32 bits
        {"MAIN", "Empty", -1, -1},
        {"MAIN", "Empty", "d", ""},
        {"MAIN", "Empty", 3.0f, 3.0f},
        {"MAIN", "Word", "d", "Word"},
        {"MAIN", "Eq", "d", "a=b=c"},
        {"MAIN", "Dup", "d", "first"},
        {"MAIN", ";Comment", -1, 5},
        {"MAIN", "Frac", 0.0f, 12.5f},
        {"MAIN", "Flt", 0.0f, 150.0f},
        {"MAIN", "Comma", -2.0f, -2.0f},
        {"MAIN", "Huge", -2.0f, -2.0f},                // beyond single precision
        {"MAIN", "Int", false, true},
        {"MAIN", "BoolTwo", false, true},
        {"MAIN", "BoolZero", true, false},
        {"MAIN", "BoolNeg", true, false},
        {"MAIN", "BoolWord", true, true},
        {"MAIN", "BoolWord", false, false},
        {"MAIN", "Missing", 9, 9},
        {"MAIN", "Missing", "d", "d"},
        {"MAIN", "Second", 0, 0},                      // a repeated header: the first one counts
        {"MAIN", "Orphan", 0, 0},                      // lines before the first header
        {"MAIN", "X", 0, 0},
        {"lower", "X", 0, 1},
        {"LOWER", "X", 0, 0},                          // section names keep letter case
        {"INDENTED", "Y", 0, 0},                       // a header with a blank never matches
        {"MAIN", "Y", 0, 0},                           // ... but it ends the section before it
        {"OTHER", "Z", 0, 3},
        {"NOSUCH", "Z", 4, 4},
    };
    TQuickIniReader ini(path());
    ASSERT_TRUE(ini.IsFileLoaded());
    for (const Row &row : rows)
        checkRow(ini, row);
}

TEST_F(QuickIniReaderTest, BracketsInsideAValueDoNotStartASection)
{
    TQuickIniReader ini(path());
    EXPECT_EQ(ini.ReadIniString(QStringLiteral("MAIN"), QStringLiteral("Name"), QString()), QStringLiteral("Smith [Jr]"));
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("MAIN"), QStringLiteral("AfterName"), 0), 7);
    EXPECT_EQ(ini.ReadIniFloat(QStringLiteral("MAIN"), QStringLiteral("Flt"), 0.0f), 150.0f);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Jr")));
}

TEST_F(QuickIniReaderTest, SwitchingSectionsKeepsEachSectionsKeys)
{
    TQuickIniReader ini(path());
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("OTHER")));
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("MAIN"), QStringLiteral("Int"), 0), 42);
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("OTHER"), QStringLiteral("Z"), 0), 3);
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("NOSUCH"), QStringLiteral("Int"), -5), -5);
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("MAIN"), QStringLiteral("Int"), 0), 42);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("NOSUCH")));
    EXPECT_FALSE(ini.SectionExists(QString()));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("MAIN")));
}

TEST_F(QuickIniReaderTest, MissingFileGivesEveryDefault)
{
    TQuickIniReader ini(folder.filePath(QStringLiteral("absent.ini")));
    EXPECT_FALSE(ini.IsFileLoaded());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("MAIN")));
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("MAIN"), QStringLiteral("Int"), 8), 8);
    EXPECT_EQ(ini.ReadIniFloat(QStringLiteral("MAIN"), QStringLiteral("Flt"), 1.25f), 1.25f);
    EXPECT_TRUE(ini.ReadIniBool(QStringLiteral("MAIN"), QStringLiteral("Int"), true));
    EXPECT_EQ(ini.ReadIniString(QStringLiteral("MAIN"), QStringLiteral("Eq"), QStringLiteral(" ")), QStringLiteral(" "));

    // A folder of that name is not a file either.
    TQuickIniReader dir(folder.path());
    EXPECT_FALSE(dir.IsFileLoaded());
}

TEST_F(QuickIniReaderTest, OldWindowsTextReadsAsWindows1252)
{
    WriteFileBytes(path(), QByteArray("[NAMES]\r\nPatient_Last=M\xFCller \x80\r\n"));
    TQuickIniReader ini(path());
    EXPECT_EQ(ini.ReadIniString(QStringLiteral("NAMES"), QStringLiteral("Patient_Last"), QString()),
              QString::fromUtf8("M\xC3\xBCller \xE2\x82\xAC"));
}

TEST_F(QuickIniReaderTest, HeadersBeyondTheTablesRoomAreLeftOut)
{
    QByteArray text;
    for (int k = 0; k < 260; ++k)
        text += "[S" + QByteArray::number(k) + "]\r\nK=" + QByteArray::number(k) + "\r\n";
    WriteFileBytes(path(), text);

    TQuickIniReader ini(path());
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("S0"), QStringLiteral("K"), -1), 0);
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("S197"), QStringLiteral("K"), -1), 197);
    // The last recorded header's section runs to the end of the file.
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("S198"), QStringLiteral("K"), -1), 198);
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("S198"), QStringLiteral("[S230]"), -1), -1);
    EXPECT_EQ(ini.ReadIniString(QStringLiteral("S198"), QStringLiteral("[S230]"), QString()), QStringLiteral("[S230]"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("S199")));
    EXPECT_EQ(ini.ReadIniInteger(QStringLiteral("S259"), QStringLiteral("K"), -1), -1);
}
