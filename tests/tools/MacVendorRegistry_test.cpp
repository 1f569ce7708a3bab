// Reading the IEEE registry listings: CSV fields, prefix keys, and the vendor's country.

#include "tools/MacVendorRegistry.h"

#include <gtest/gtest.h>

using namespace MacVendorRegistry;

// These cases show the rules. A quoted field keeps its commas, and a doubled quote inside it
// becomes one quote. A trailing comma adds an empty last field. An empty line is one empty field.
// An unterminated quote runs to the end of the line.
TEST(MacVendorRegistry, CsvFieldsKeepQuotedCommasAndQuotes)
{
    struct Case {
        const char* line;
        QStringList fields;
    };
    const Case cases[] = {
        {"MA-L,00000C,\"Cisco Systems, Inc\",170 WEST TASMAN DRIVE SAN JOSE CA US 95134-1706 ",
         {"MA-L", "00000C", "Cisco Systems, Inc", "170 WEST TASMAN DRIVE SAN JOSE CA US 95134-1706 "}},
        {"MA-L,001122,\"The \"\"Best\"\" Co\",", {"MA-L", "001122", "The \"Best\" Co", ""}},
        {"MA-S,70B3D5F2F,TELEPLATFORMS,\"Polbina st., 3/1 Moscow  RU 109388 \"",
         {"MA-S", "70B3D5F2F", "TELEPLATFORMS", "Polbina st., 3/1 Moscow  RU 109388 "}},
        {"", {""}},
        {"\"unterminated,quote", {"unterminated,quote"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCsvLine(QString::fromUtf8(c.line)), c.fields) << c.line;
}

// Exactly six hex digits, in any case, become three upper-case bytes joined by dashes, as "00000c"
// becomes "00-00-0C". Five or seven digits, a dashed form and non-hex text all give an empty key.
TEST(MacVendorRegistry, PrefixKeysAreThreeUpperCaseHexBytes)
{
    EXPECT_EQ(PrefixKey(u"00000c"), "00-00-0C");
    EXPECT_EQ(PrefixKey(u"F4BD9E"), "F4-BD-9E");
    for (const char16_t* bad : {u"", u"00000", u"0000000", u"00-00-0C", u"GG0000", u"741AE09"})
        EXPECT_TRUE(PrefixKey(bad).isEmpty());
}

// Countries are keyed by the six digits of the "(base 16)" line. CONRAD's address lines are all
// blank, so it is stored with an empty country instead of being left out. 080030 appears twice,
// and the first entry's CH is kept, not AU.
TEST(MacVendorRegistry, CountryIsTheLastLineOfTheTextAddress)
{
    const QByteArray text = "OUI/MA-L\t\tOrganization\r\n\r\n"
                            "00-22-72   (hex)\t\tAmerican Micro-Fuel Device Corp.\r\n"
                            "002272     (base 16)\t\tAmerican Micro-Fuel Device Corp.\r\n"
                            "\t\t\t\t2181 Buchanan Loop\r\n\t\t\t\tFerndale  WA  98248\r\n\t\t\t\tUS\r\n\r\n"
                            "00-01-C8   (hex)\t\tCONRAD CORP.\r\n"
                            "0001C8     (base 16)\t\tCONRAD CORP.\r\n\t\t\t\t\r\n\t\t\t\t    \r\n\t\t\t\t\r\n\r\n"
                            "08-00-30   (hex)\t\tCERN\r\n"
                            "080030     (base 16)\t\tCERN\r\n\t\t\t\tCH-1211 \r\n\t\t\t\tGENEVE  SUISSE/SWITZ  023\r\n"
                            "\t\t\t\tCH\r\n\r\n"
                            "08-00-30   (hex)\t\tLATER DUPLICATE\r\n"
                            "080030     (base 16)\t\tLATER DUPLICATE\r\n\t\t\t\tSomewhere\r\n\t\t\t\tAU\r\n";
    const QHash<QString, QString> countries = CountriesFromText(text);
    EXPECT_EQ(countries.value("002272"), "US");
    EXPECT_TRUE(countries.contains("0001C8"));
    EXPECT_EQ(countries.value("0001C8"), "");
    EXPECT_EQ(countries.value("080030"), "CH");
}

// Where two two-letter words appear, as WA and US, the expected country is the later one. The
// leading "CH" inside "CH-1211" does not count on its own.
TEST(MacVendorRegistry, CountryFromAOneLineAddress)
{
    EXPECT_EQ(CountryFromAddress(u"2181 Buchanan Loop Ferndale WA US 98248 "), "US");
    EXPECT_EQ(CountryFromAddress(u"Polbina st., 3/1 Moscow  RU 109388 "), "RU");
    EXPECT_EQ(CountryFromAddress(u"CH-1211  GENEVE SUISSE/SWITZ CH 023 "), "CH");
    EXPECT_EQ(CountryFromAddress(u"     "), "");
    EXPECT_EQ(CountryFromAddress(u"no country here"), "");
}

// Only MA-L rows become vendors, and the header row is skipped. Of the two 080030 rows the first
// is kept. The row with a non-hex assignment and the row with an empty name are both dropped,
// which leaves four vendors.
TEST(MacVendorRegistry, AssignmentsAreMaLOnlyFirstWinsWithCountries)
{
    const QByteArray csv = "Registry,Assignment,Organization Name,Organization Address\r\n"
                           "MA-L,00000C,\"Cisco Systems, Inc\",170 WEST TASMAN DRIVE SAN JOSE CA US 95134-1706 \r\n"
                           "MA-M,741AE09,Private,\r\n"
                           "MA-L,080030,NETWORK RESEARCH CORPORATION,2380 N. ROSE AVENUE OXNARD CA US 93010 \r\n"
                           "MA-L,080030,CERN,CH-1211  GENEVE SUISSE/SWITZ CH 023 \r\n"
                           "MA-L,0001C8,CONRAD CORP.,     \r\n"
                           "MA-L,0050C2,IEEE Registration Authority,445 Hoes Lane Piscataway NJ US 08854 \r\n"
                           "MA-L,XYZ123,Broken Row,\r\n"
                           "MA-L,AABBCC,,Nameless\r\n";
    // The text listing knows one country differently from the CSV address; it wins.
    const QHash<QString, QString> countries = {{"00000C", "US"}, {"0050C2", "GB"}, {"0001C8", ""}};
    const QList<MacVendor> vendors = ReadAssignments(csv, countries);
    // The four kept vendors are 00000C, 080030, 0001C8 and 0050C2, in CSV order.
    ASSERT_EQ(vendors.size(), 4);
    EXPECT_EQ(vendors[0].Prefix, "00-00-0C");
    EXPECT_EQ(vendors[0].Brand, "Cisco Systems, Inc");
    EXPECT_EQ(vendors[0].Country, "US");
    EXPECT_EQ(vendors[1].Prefix, "08-00-30");
    EXPECT_EQ(vendors[1].Brand, "NETWORK RESEARCH CORPORATION");
    EXPECT_EQ(vendors[1].Country, "US");
    EXPECT_EQ(vendors[2].Brand, "CONRAD CORP.");
    EXPECT_EQ(vendors[2].Country, "");
    EXPECT_EQ(vendors[3].Country, "GB");
}
