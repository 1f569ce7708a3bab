#pragma once
// The pieces of the grid upload, built from plain values so each can be checked byte for byte:
// the upload's file name, the check code, the request address and the multipart body, and the
// texts the user sees.
//
// Only safe characters reach the wire from outside text: the names in the query are
// percent-encoded, and the file name in the part header is made of letters, digits, "_", "." and
// the date, so a quote or a line break in an organisation's name cannot end the header.

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUrl>

namespace GridUploadRequest {

// The boundary between the body's parts; it never occurs in the part header.
inline constexpr char Boundary[] = "3fbd04f5-b1ed-4060-99b9-fca7ff59c113";
// The marker a successful reply holds, in any letter case.
inline constexpr char SuccessMarker[] = "UPOK";

// Who uploads. An empty organisation stands for "nobody said": both names become placeholders.
struct Identity {
    QString UserName;
    QString Organisation;
};
Identity Effective(const Identity& given);

// First letter of every word upper case, the rest lower case; a word starts after any character
// that is neither a letter nor a digit.
QString ProperCase(const QString& text);

// The organisation's name in proper case reduced to letters and digits, else the user's name so
// made; at most 10 characters.
QString ShortName(const Identity& identity);

// Short name, the time as "dMMMyy_hhmmss" with the month's abbreviation in `locale` (the user's),
// "_", the version, "_" and the note in proper case reduced to letters and digits when that is not
// empty, and ".csv". Of the month's name only letters and digits are kept ("déc." gives "déc"):
// the name goes into a quoted header field and becomes a file name on the server.
QString UploadFileName(const Identity& identity, const QDateTime& when, const QString& version,
                       const QString& note, const QLocale& locale = QLocale::system());

// The first four hex digits, in lower case, of the MD5 of the user's and the organisation's names
// run together and reduced to letters and digits. The endpoint checks the same rule.
QString CheckCode(const Identity& identity);

// Whether the upload may go to this address: https with a host, or plain http to a loopback
// address (127.0.0.0/8), which only a test server uses. `why` says what is wrong.
bool IsAllowedAddress(const QUrl& address, QString* why = nullptr);

// The address with the query "name=<user>&comp=<organisation>&code=<code>", every value
// percent-encoded.
QString RequestAddress(const QString& uploadAddress, const Identity& identity);

// The request's content type header value.
QByteArray ContentType();

// The part header, the CSV unchanged, CR LF and the closing boundary, with nothing after it.
QByteArray MultipartBody(const QString& fileName, const QByteArray& csv);

// The texts of the outcome.
QString SuccessText(const QString& fileName, qint64 csvBytes);
QString NoStatusText();
QString StatusText(int status, const QString& statusText);
QString UnexpectedReplyText(int status, const QString& statusText, const QString& reply);
QString RefusedAddressText(const QString& why);

// The prompt of the note box: what the upload holds, the computer's name and the activity log
// included, and how to go on.
QString NotePrompt();
inline constexpr char16_t NoteTitle[] = u"Upload Network Browser Grid as CSV";

} // namespace GridUploadRequest
