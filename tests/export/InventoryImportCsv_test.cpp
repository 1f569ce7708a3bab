// The inventory import file, byte for byte.

#include "export/InventoryImportCsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the bytes of the CSV that the inventory program imports. The file starts with a header of
// six quoted column names, followed by one line per row marked for export. Every value is in
// double quotes with inner quotes doubled, and every line ends in CR LF. Row builds a PreviewRow
// whose manufacturer holds a comma and whose description holds quotes, so each test exercises
// quoting. The scores text for copying, Save, and the saved and not-saved messages are covered
// too.
PreviewRow Row(const QString& name, bool exported)
{
    PreviewRow row;
    row.Device.Name = name;
    row.Device.DeviceType = QStringLiteral("Printer");
    row.Device.OperatingSystem = QStringLiteral("Linux");
    row.Device.Manufacturer = QStringLiteral("Acme, Inc.");
    row.Device.Description = QStringLiteral("2nd \"floor\"");
    row.Device.SerialNumber = QStringLiteral("SN1");
    row.Export = exported;
    return row;
}

TEST(InventoryImportCsv, HeaderIsEightyFourCharacters)
{
    EXPECT_EQ(InventoryImportCsv::HeaderLine(),
              QStringLiteral("\"name\",\"device_type\",\"operating_system\",\"manufacturer\",\"description\",\"serial_number\""));
    // The six names have 4, 11, 16, 12, 11 and 13 letters; with two quotes each they make 79
    // characters, and five commas bring the total to 84.
    EXPECT_EQ(InventoryImportCsv::HeaderLine().size(), 84);
}

TEST(InventoryImportCsv, ExportedRowsInOrderWithQuotesDoubled)
{
    // The middle row is not exported and must be left out. The last name holds a CR LF, which
    // stays inside its quotes.
    const QList<PreviewRow> rows{Row(QStringLiteral("b-host"), true), Row(QStringLiteral("skipped"), false),
                                 Row(QStringLiteral("a\r\nhost"), true)};
    EXPECT_EQ(InventoryImportCsv::Bytes(rows),
              QByteArray("\"name\",\"device_type\",\"operating_system\",\"manufacturer\",\"description\",\"serial_number\"\r\n"
                         "\"b-host\",\"Printer\",\"Linux\",\"Acme, Inc.\",\"2nd \"\"floor\"\"\",\"SN1\"\r\n"
                         "\"a\r\nhost\",\"Printer\",\"Linux\",\"Acme, Inc.\",\"2nd \"\"floor\"\"\",\"SN1\"\r\n"));
}

TEST(InventoryImportCsv, NoExportedRowGivesTheHeaderAlone)
{
    // 84 header characters plus CR LF make 86 bytes, so nothing follows the header.
    EXPECT_EQ(InventoryImportCsv::Bytes({Row(QStringLiteral("x"), false)}).size(), 86);
}

// The inventory program reads this file back into its database: its values stay as they are, also
// those a spreadsheet would take for formulas.
TEST(InventoryImportCsv, ValuesStayAsTheyAre)
{
    // Texts starting with =, - and @ are written with no prefix or escaping added.
    PreviewRow row = Row(QStringLiteral("=HYPERLINK(1)"), true);
    row.Device.Description = QStringLiteral("-rack 2");
    row.Device.SerialNumber = QStringLiteral("@SN");
    EXPECT_TRUE(InventoryImportCsv::Bytes({row}).endsWith(
        "\"=HYPERLINK(1)\",\"Printer\",\"Linux\",\"Acme, Inc.\",\"-rack 2\",\"@SN\"\r\n"));
}

TEST(InventoryImportCsv, CopiedScores)
{
    // The captions are, in order, the score, device names, device types, operating systems,
    // manufacturers, total enhancements and devices enhanced; each goes on its own labelled CR LF
    // line.
    InventoryImportCsv::ScoreCaptions c{QStringLiteral("137"), QStringLiteral("3"), QStringLiteral("4"),
                                        QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("18"),
                                        QStringLiteral("7 of 250")};
    const QString text = InventoryImportCsv::CopiedScoresText(c);
    // Only the opening words are checked, so the text after the parenthesis and before the score
    // lines may vary.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Spiceworks Inventory Enhancements by Quarvelin (")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nEnhancement Score: 137\r\nDevice Names: 3\r\nDevice Types: 4\r\n"
                                             "Operating Systems: 5\r\nManufacturers: 6\r\nTotal Enhancements: 18\r\n"
                                             "Devices Enhanced: 7 of 250\r\n")));
}

TEST(InventoryImportCsv, SaveReportsTheRealOutcome)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Acme.csv"));
    const QList<PreviewRow> rows{Row(QStringLiteral("pc"), true)};
    // A save that could not happen is reported as such, whatever lies at the path.
    const QString blocked = dir.filePath(QStringLiteral("missing/Acme.csv"));
    // The folder "missing" was never made, so the save cannot happen; NotSavedText turns the
    // Reason into the message.
    const ExportFile::Outcome failed = InventoryImportCsv::Save(blocked, rows);
    EXPECT_FALSE(failed.Saved);
    EXPECT_TRUE(InventoryImportCsv::NotSavedText(failed.Reason).startsWith(QStringLiteral("CSV could not be saved.")));

    ASSERT_TRUE(InventoryImportCsv::Save(path, rows).Saved);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file holds exactly what Bytes produces for the same rows.
    EXPECT_EQ(file.readAll(), InventoryImportCsv::Bytes(rows));
    // SavedText names the full path it was given.
    EXPECT_TRUE(InventoryImportCsv::SavedText(path).contains(QStringLiteral("Spiceworks Inventory CSV saved to ") + path));
}

} // namespace
