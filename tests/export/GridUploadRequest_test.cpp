// The upload's file name, check code, address and body, byte for byte, and the rules that keep
// outside text from changing the request.

#include "export/GridUploadRequest.h"

#include "core/TextHelpers.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using GridUploadRequest::Identity;

// Fixed moment for the file-name cases, 5 March 2014 at 09:07:03. In English names it shows as
// "5Mar14_090703": the day without a leading zero, the short month, a two-digit year, then hours,
// minutes and seconds.
const QDateTime When(QDate(2014, 3, 5), QTime(9, 7, 3));

// Each case first goes through Effective, so placeholders apply as they do in a real upload. Trace
// of the first case: "acme widgets inc" becomes "AcmeWidgetsInc", which is cut to the ten
// characters "AcmeWidget". Then come "5Mar14_090703", the version "1.0.0", the note "first run!"
// as "_FirstRun", and ".csv".
TEST(GridUploadRequest, FileNameRules)
{
    // One row of the table: the identity and the note that go in, and the whole file name expected
    // out.
    struct Case {
        Identity Who;
        QString Note;
        QString Name;
    } cases[] = {
        {{QStringLiteral("ann"), QStringLiteral("acme widgets inc")}, QStringLiteral("first run!"),
         QStringLiteral("AcmeWidget5Mar14_090703_1.0.0_FirstRun.csv")},
        // Blanks only: the short name comes from the user's name.
        {{QStringLiteral("ann lee"), QStringLiteral("   ")}, QString(), QStringLiteral("AnnLee5Mar14_090703_1.0.0.csv")},
        // Punctuation only adds nothing.
        {{QStringLiteral("ann"), QStringLiteral("Org")}, QStringLiteral("?!, ..."), QStringLiteral("Org5Mar14_090703_1.0.0.csv")},
        {{QStringLiteral("ann"), QStringLiteral("Org")}, QStringLiteral("lower words, with punct."),
         QStringLiteral("Org5Mar14_090703_1.0.0_LowerWordsWithPunct.csv")},
        // Quotes and line breaks of an organisation's name never reach the part header.
        {{QStringLiteral("ann"), QStringLiteral("Acme \"Q\"\r\nX")}, QString(), QStringLiteral("AcmeQX5Mar14_090703_1.0.0.csv")},
    };
    // Every case uses the English locale, so the month always comes out as "Mar". The next test
    // covers how the month changes with the locale.
    for (const Case& c : cases)
        EXPECT_EQ(GridUploadRequest::UploadFileName(GridUploadRequest::Effective(c.Who), When, QStringLiteral("1.0.0"), c.Note,
                                                    QLocale(QLocale::English)),
                  c.Name);
}

// The month is named as the user's locale names it, letters and digits only; day, year and time
// are plain digits in every locale.
TEST(GridUploadRequest, FileNameTakesTheMonthOfTheUsersLocale)
{
    // A December date in 2026 checks month names with accents or non-Latin letters, and the
    // two-digit year "26".
    const QDateTime december(QDate(2026, 12, 5), QTime(9, 7, 3));
    struct Case {
        QLocale Locale;
        QDateTime When;
        QString Name;
    } cases[] = {
        {QLocale(QLocale::English), When, QStringLiteral("Org5Mar14_090703_1.0.0.csv")},
        {QLocale(QLocale::German), When, QStringLiteral("Org5März14_090703_1.0.0.csv")},
        {QLocale(QLocale::French), december, QStringLiteral("Org5déc26_090703_1.0.0.csv")},
        {QLocale(QLocale::Russian), december, QStringLiteral("Org5дек26_090703_1.0.0.csv")},
        {QLocale(QLocale::Arabic, QLocale::Egypt), december, QStringLiteral("Org5ديسمبر26_090703_1.0.0.csv")},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the locale's name to any failure, so a mismatch shows which locale
        // caused it.
        SCOPED_TRACE(c.Locale.name().toStdString());
        // The identity is passed straight in, without Effective. "Org" is already shorter than ten
        // characters, so it stays as it is at the front of every expected name.
        EXPECT_EQ(GridUploadRequest::UploadFileName({QStringLiteral("ann"), QStringLiteral("Org")}, c.When,
                                                    QStringLiteral("1.0.0"), QString(), c.Locale),
                  c.Name);
    }
    // The name reaches the part header as UTF-8 between its quotes.
    EXPECT_TRUE(GridUploadRequest::MultipartBody(cases[2].Name, "x").contains(
        "filename=\"" + cases[2].Name.toUtf8() + "\"\r\n"));
}

// With an empty organisation, the test expects placeholders in both fields, even though a user
// name was given. The short name is then the company placeholder with its space removed.
TEST(GridUploadRequest, EmptyOrganisationUsesPlaceholders)
{
    const Identity who = GridUploadRequest::Effective({QStringLiteral("ann"), QString()});
    EXPECT_EQ(who.UserName, QStringLiteral("No Name"));
    EXPECT_EQ(who.Organisation, QStringLiteral("No Company"));
    EXPECT_EQ(GridUploadRequest::ShortName(who), QStringLiteral("NoCompany"));
}

// Ten characters is the cap on the short name. "international business" is capitalised, joined and
// cut, which leaves "Internatio".
TEST(GridUploadRequest, ShortNameIsCutToTenCharacters)
{
    EXPECT_EQ(GridUploadRequest::ShortName({QString(), QStringLiteral("international business")}), QStringLiteral("Internatio"));
}

// The expected code is worked out separately from CheckCode. It is the MD5 hex digest of the two
// names with spaces and punctuation removed, here "AnnLeeAcmeInc", then its first four digits in
// lower case.
TEST(GridUploadRequest, CheckCodeIsTheDigestsFirstFourHexDigits)
{
    const Identity who{QStringLiteral("Ann Lee"), QStringLiteral("Acme, Inc.")};
    EXPECT_EQ(GridUploadRequest::CheckCode(who), TextHelpers::MD5Hex(QStringLiteral("AnnLeeAcmeInc")).left(4).toLower());
    EXPECT_EQ(GridUploadRequest::CheckCode(who).size(), 4);
}

// The query must encode "&", "=", "#", "/", "?" and spaces in both names. Otherwise "A&B" would
// start a new parameter, and "#" would turn the rest of the address into a fragment.
TEST(GridUploadRequest, QueryValuesArePercentEncoded)
{
    const Identity who{QStringLiteral("A&B #1=x"), QStringLiteral("C/D?e")};
    const QString address = GridUploadRequest::RequestAddress(QStringLiteral("https://up.example/uploader.php"), who);
    EXPECT_EQ(address, QStringLiteral("https://up.example/uploader.php?name=A%26B%20%231%3Dx&comp=C%2FD%3Fe&code=")
                           + GridUploadRequest::CheckCode(who));
    // Parsing the address back shows that the host is unchanged and that the "#" in the name made
    // no fragment.
    const QUrl url(address);
    EXPECT_EQ(url.host(), QStringLiteral("up.example"));
    EXPECT_TRUE(url.fragment().isEmpty());
}

// Only two kinds of address pass: https, or plain http to a 127.x.x.x address. Plain http to
// "localhost" by name or to a private network address is refused. So are other schemes, user
// credentials in the address, an existing query, and text that is not a URL.
TEST(GridUploadRequest, OnlyHttpsOrLoopbackHttp)
{
    struct Case {
        const char* Address;
        bool Allowed;
    } cases[] = {
        {"https://up.example/uploader.php", true},
        {"https://up.example:8443/uploader.php", true},
        {"http://127.0.0.1:8080/uploader.php", true},
        {"http://127.5.6.7/uploader.php", true},
        {"http://up.example/uploader.php", false},
        {"http://localhost/uploader.php", false},
        {"http://192.168.1.1/uploader.php", false},
        {"ftp://127.0.0.1/uploader.php", false},
        {"file:///etc/passwd", false},
        {"https://user:pw@up.example/uploader.php", false},
        {"https://up.example/uploader.php?x=1", false},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases) {
        QString why;
        // The address is passed through QUrl, as the uploader would pass it. The second check
        // holds both ways: why gets a reason exactly when the address is refused, and stays empty
        // when it is allowed.
        EXPECT_EQ(GridUploadRequest::IsAllowedAddress(QUrl(QString::fromLatin1(c.Address)), &why), c.Allowed) << c.Address;
        EXPECT_EQ(why.isEmpty(), c.Allowed) << c.Address;
    }
}

// The boundary is fixed, so the body can be compared byte for byte. It holds the boundary line,
// the part headers, a blank line, the CSV unchanged, a CRLF, and then the boundary again ending in
// "--".
TEST(GridUploadRequest, BodyByteForByte)
{
    EXPECT_EQ(GridUploadRequest::MultipartBody(QStringLiteral("Org5Mar14_090703_1.0.0.csv"), "\"a\",\"b\"\r\n"),
              QByteArray("--3fbd04f5-b1ed-4060-99b9-fca7ff59c113\r\n"
                         "Content-Disposition: form-data; name=\"uploadfile\"; filename=\"Org5Mar14_090703_1.0.0.csv\"\r\n"
                         "Content-Type: application/octet-stream\r\n"
                         "\r\n"
                         "\"a\",\"b\"\r\n"
                         "\r\n"
                         "--3fbd04f5-b1ed-4060-99b9-fca7ff59c113--"));
    // The header names the same boundary as the body, without the two leading dashes the body puts
    // in front of it.
    EXPECT_EQ(GridUploadRequest::ContentType(), QByteArray("multipart/form-data; boundary=3fbd04f5-b1ed-4060-99b9-fca7ff59c113"));
}

// Texts are pinned exactly where their full wording matters. For NoStatusText and NotePrompt, only
// a start or a fragment is checked.
TEST(GridUploadRequest, MessagesAndPrompt)
{
    EXPECT_EQ(GridUploadRequest::SuccessText(QStringLiteral("f.csv"), 42),
              QStringLiteral("Grid data was successfully sent as: \r\n\r\nf.csv\r\n\r\nFile size: 42 bytes\r\n\r\n"
                             "Thank you very much.  We look for these files daily.\r\n\r\n"
                             "Information like this will greatly help us improve Quarvelin."));
    EXPECT_EQ(GridUploadRequest::StatusText(500, QStringLiteral("Internal Server Error")),
              QStringLiteral("ERROR uploading grid using HTTP POST: 500 Internal Server Error"));
    EXPECT_TRUE(GridUploadRequest::NoStatusText().startsWith(
        QStringLiteral("ERROR uploading grid using HTTP POST: Error can't be determined\r\nYou may need")));
    // A long reply is cut before it reaches a message box.
    EXPECT_LT(GridUploadRequest::UnexpectedReplyText(200, QStringLiteral("OK"), QString(100000, QLatin1Char('x'))).size(), 1300);
    EXPECT_TRUE(GridUploadRequest::NotePrompt().contains(QStringLiteral("computer's name and the whole activity log")));
}

} // namespace
