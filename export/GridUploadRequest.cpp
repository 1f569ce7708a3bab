/*
 * Builds each piece of a grid upload from plain values. The uploader makes the identity Effective
 * and then derives the file name, the check code and the query address from it. It checks the
 * address with IsAllowedAddress before anything is sent, and frames every attempt with ContentType
 * and MultipartBody, which share Boundary. The remaining functions only word the texts the user
 * sees.
 */
#include "export/GridUploadRequest.h"

#include "core/IP_Addresses.h"
#include "core/TextHelpers.h"

#include <QLocale>

namespace GridUploadRequest {

namespace {

constexpr qsizetype ShortNameLength = 10;
// A reply shown to the user is cut here: it is the server's text, not ours, and a whole page
// would not fit a message box.
constexpr qsizetype ReplyShown = 1000;
const QString SaveAdvice = QStringLiteral("You may need to save the CSV to disk, then Zip and email it.  Sorry about that!");

bool IsLoopbackHost(const QString& host)
{
    const auto address = IP_Addresses::ParseDottedQuad(host);
    return address && (*address >> 24) == 127;
}

} // namespace

Identity Effective(const Identity& given)
{
    if (given.Organisation.isEmpty())
        return {QStringLiteral("No Name"), QStringLiteral("No Company")};
    return given;
}

QString ProperCase(const QString& text)
{
    // Lowering everything first means only word starts end up upper case: "ACME corp-east" gives
    // "Acme Corp-East". A digit also clears wordStart, so "3com" stays "3com".
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = !c.isLetterOrNumber();
    }
    return result;
}

QString ShortName(const Identity& identity)
{
    // Example: "acme widgets, inc." becomes "AcmeWidgetsInc" and is cut to "AcmeWidget". The
    // user's name is used only when the organisation reduces to nothing.
    QString name = TextHelpers::AlphaNumericOnly(ProperCase(identity.Organisation));
    if (name.isEmpty())
        name = TextHelpers::AlphaNumericOnly(ProperCase(identity.UserName));
    return name.left(ShortNameLength);
}

QString UploadFileName(const Identity& identity, const QDateTime& when, const QString& version,
                       const QString& note, const QLocale& locale)
{
    QString month;
    // The locale's abbreviation may carry a dot or non-ASCII letters. The dot is dropped; the
    // letters stay and are written as UTF-8 in the part header.
    for (const QChar c : locale.toString(when.date(), QStringLiteral("MMM"))) {
        if (c.isLetterOrNumber())
            month += c;
    }
    // Day, year and time in plain digits whatever the locale writes digits with.
    const QLocale digits = QLocale::c();
    // "d" gives the day with no leading zero, and "yy_HHmmss" gives a two-digit year, "_" and a
    // 24-hour time with seconds.
    QString name = ShortName(identity) + digits.toString(when, QStringLiteral("d")) + month
        + digits.toString(when, QStringLiteral("yy_HHmmss")) + QLatin1Char('_') + version;
    const QString cleanNote = TextHelpers::AlphaNumericOnly(ProperCase(note));
    if (!cleanNote.isEmpty())
        name += QLatin1Char('_') + cleanNote;
    return name + QStringLiteral(".csv");
}

QString CheckCode(const Identity& identity)
{
    // The names are joined before cleaning, so only their letters and digits in that order matter.
    // The uploader passes the Effective identity, so an empty organisation hashes the
    // placeholders.
    return TextHelpers::MD5Hex(TextHelpers::AlphaNumericOnly(identity.UserName + identity.Organisation))
        .left(4)
        .toLower();
}

bool IsAllowedAddress(const QUrl& address, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // A malformed address is reported as invalid before its parts or scheme are looked at. why is
    // written only when it is not null.
    if (!address.isValid() || address.host().isEmpty())
        return refuse(QStringLiteral("the upload address is not a valid web address"));
    if (!address.userInfo().isEmpty() || !address.query().isEmpty() || !address.fragment().isEmpty())
        return refuse(QStringLiteral("the upload address may name only a host, a port and a path"));
    if (address.scheme() == QLatin1String("https"))
        return true;
    if (address.scheme() == QLatin1String("http") && IsLoopbackHost(address.host()))
        return true;
    return refuse(QStringLiteral("the upload goes over https only"));
}

QString RequestAddress(const QString& uploadAddress, const Identity& identity)
{
    const auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // "?" can open the query because IsAllowedAddress refuses addresses that already hold one.
    // Percent-encoding turns "&" or "=" in a name into %26 or %3D, so a name cannot start another
    // parameter.
    return uploadAddress + QStringLiteral("?name=") + encoded(identity.UserName) + QStringLiteral("&comp=")
        + encoded(identity.Organisation) + QStringLiteral("&code=") + encoded(CheckCode(identity));
}

QByteArray ContentType()
{
    return QByteArray("multipart/form-data; boundary=") + Boundary;
}

QByteArray MultipartBody(const QString& fileName, const QByteArray& csv)
{
    QByteArray body;
    body.reserve(csv.size() + 256);
    body += QByteArray("--") + Boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"uploadfile\"; filename=\"" + fileName.toUtf8() + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n";
    body += "\r\n";
    body += csv;
    body += QByteArray("\r\n--") + Boundary + "--";
    return body;
}

QString SuccessText(const QString& fileName, qint64 csvBytes)
{
    // The empty entries become blank lines once the list is joined with CR LF.
    return QStringList{
        QStringLiteral("Grid data was successfully sent as: "),
        QString(),
        fileName,
        QString(),
        QStringLiteral("File size: %1 bytes").arg(csvBytes),
        QString(),
        QStringLiteral("Thank you very much.  We look for these files daily."),
        QString(),
        QStringLiteral("Information like this will greatly help us improve Quarvelin."),
    }.join(QStringLiteral("\r\n"));
}

QString NoStatusText()
{
    return QStringLiteral("ERROR uploading grid using HTTP POST: Error can't be determined\r\n") + SaveAdvice;
}

QString StatusText(int status, const QString& statusText)
{
    return QStringLiteral("ERROR uploading grid using HTTP POST: %1 %2").arg(status).arg(statusText);
}

QString UnexpectedReplyText(int status, const QString& statusText, const QString& reply)
{
    // Example: a 5000-character reply shows its first 1000 characters followed by "...", while a
    // reply of exactly 1000 characters is shown whole with no dots.
    QString shown = reply.left(ReplyShown);
    if (reply.size() > ReplyShown)
        shown += QStringLiteral("...");
    return QStringLiteral("ERROR uploading grid using HTTP POST: %1 - %2 - %3\r\n").arg(status).arg(statusText, shown)
        + SaveAdvice;
}

QString RefusedAddressText(const QString& why)
{
    return QStringLiteral("ERROR uploading grid: %1.\r\n").arg(why) + SaveAdvice;
}

QString NotePrompt()
{
    return QStringList{
        QStringLiteral("The uploaded file will already contain your abbreviated organization name, date/time and "
                       "version.  There is no need to enter this info."),
        QString(),
        QStringLiteral("Besides the Network Browser grid, it holds this computer's name and the whole activity log."),
        QString(),
        QStringLiteral("However, if you'd like to enter a short note about this CSV, please keep it within view of "
                       "the box below."),
        QString(),
        QStringLiteral("OK or hit [ENTER] to upload."),
        QStringLiteral("Cancel or press ESC to abort."),
    }.join(QLatin1Char('\n'));
}

} // namespace GridUploadRequest
