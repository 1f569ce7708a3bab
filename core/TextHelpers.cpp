/*
 * Implements the shared text routines as free functions over Qt strings, with no state kept
 * between calls. A private name table maps an SMB native-OS text, sometimes refined by a role
 * rule, to a display name. HexPairsToText relies on HexDigitValue, and MD5Hex hands the UTF-8
 * bytes to OpenSSL's one-shot digest.
 */
#include "core/TextHelpers.h"

#include <openssl/evp.h>

#include <QByteArray>

namespace TextHelpers {
namespace {

// HexPairsToText refuses longer inputs outright and returns the empty text.
constexpr qsizetype LongestHexText = 32767;

// Only the three ASCII ranges pass, so accented and other non-ASCII letters and digits are
// rejected.
bool IsAsciiAlphaNumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}


// How the role text decides between two names for one native-OS text.
enum class RoleRule { None, BeginsWith, Equals };

struct OSNameRow {
    const char16_t* NativeOS;
    const char16_t* Name;
    RoleRule Rule = RoleRule::None;
    const char16_t* Role = u"";
    const char16_t* NameForRole = u""; // the name when the role rule holds
};

// Samba reports "Windows NT 0.0"; old NAS boxes and print servers report early version numbers.
const OSNameRow OSNames[] = {
    {u"Windows NT 5.1", u"Windows XP"},
    {u"Windows NT 5.0", u"Windows 2000"},
    {u"Windows NT 4.0", u"Windows NT 4.0"},
    {u"Windows 4.0", u"Windows 9x/ME"},
    {u"Windows NT 5.2", u"Windows 2003", RoleRule::BeginsWith, u"Workstation", u"Windows XP x64"},
    {u"Windows NT 0.0", u"Samba", RoleRule::Equals, u"Linux", u"Linux"},
    {u"Windows NT 6.0", u"Windows Vista", RoleRule::BeginsWith, u"Server", u"Windows 2008"},
    {u"Windows NT 6.1", u"Windows 7"},
    {u"Windows NT 6.2", u"Windows 8", RoleRule::BeginsWith, u"Server", u"Windows 2012"},
    {u"Windows 2.2", u"Snap Server"},
    {u"Windows 1.51", u"Windows for Workgroups"},
    {u"Windows NT 4.2", u"Lanman Server"},
    {u"Windows NT 4.9", u"Linux"},
    {u"Windows 1.0", u"Print Server?"},
    {u"Offline?", u"Offline?"},
};

// The role must start with, or equal, the row's Role, compared case-sensitively; a row whose rule
// is None never holds, so it always gives its plain Name.
bool RoleRuleHolds(const OSNameRow& row, const QString& role)
{
    const QString expected = QString::fromUtf16(row.Role);
    switch (row.Rule) {
    case RoleRule::BeginsWith:
        return role.startsWith(expected, Qt::CaseSensitive);
    case RoleRule::Equals:
        return role == expected;
    case RoleRule::None:
        break;
    }
    return false;
}

} // namespace

QString PieceOf(const QString& text, std::int32_t n, QChar delimiter)
{
    if (n <= 0)
        return QString();
    // The text with a closing delimiter, so the last field ends like every other one.
    const QString extended = text + delimiter;
    qsizetype start = 0; // 0-based start of the current field
    std::int32_t count = 0;
    // Each pass finds the end of one field. Example: "a,b,,c" with n 3 becomes "a,b,,c,"; the
    // fields end at 1, 3 and 4, so the third is mid(4, 0), the empty text; n 5 runs out of
    // delimiters and also gives empty.
    while (start < extended.size() && count < n) {
        const qsizetype found = extended.indexOf(delimiter, start, Qt::CaseSensitive);
        if (found < 0)
            break;
        ++count;
        if (count == n)
            return extended.mid(start, found - start);
        start = found + 1;
    }
    return QString();
}

bool Contains(const QString& text, const QString& find, bool exact)
{
    if (text.isEmpty() || find.isEmpty())
        return false;
    return text.contains(find, exact ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

QString MD5Hex(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The buffer fits any digest. The result is kept only when the call succeeds and reports 16
    // bytes, the MD5 length, which become 32 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_md5(), nullptr) != 1
        || length != 16)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex().toUpper());
}

QString HexPairsToText(const QString& text)
{
    if (text.size() > LongestHexText)
        return QString();
    QString result;
    result.reserve(text.size() / 2);
    // Steps two characters at a time while a full pair remains, so a lone last character is never
    // read. Example: "41zz4" gives "A", then "&Hzz", and the final "4" is dropped.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            result += QStringLiteral("&H");
            result += text[i];
            result += text[i + 1];
            continue;
        }
        // high * 16 + low stays within 0..255; "4A" gives 4 * 16 + 10 = 74, which is "J".
        result += QChar(static_cast<char16_t>(high * 16 + low));
    }
    return result;
}

QString TextBetweenTags(const QString& text, const QString& tag, std::int32_t start)
{
    if (start < 0)
        return QString();
    const QString openTag = u'<' + tag + u'>';
    const QString closeTag = QStringLiteral("</") + tag + u'>';
    const qsizetype open = text.indexOf(openTag, start, Qt::CaseInsensitive);
    if (open < 0)
        return QString();
    // A missing closing tag gives -1, which the check below also turns into the empty result.
    const qsizetype close = text.indexOf(closeTag, open + 1, Qt::CaseInsensitive);
    const qsizetype contentStart = open + openTag.size();
    // A closing tag inside the opening one (tag names holding "<") leaves nothing between them.
    if (close < contentStart)
        return QString();
    QStringView content = QStringView(text).sliced(contentStart, close - contentStart);
    const QStringView lineBreak = u"\r\n";
    // The leading CR LF goes first, then the trailing one; "<b>\r\nx\r\n</b>" gives "x".
    if (content.startsWith(lineBreak))
        content = content.sliced(2);
    if (content.endsWith(lineBreak))
        content.chop(2);
    return content.toString();
}

void StripNulls(QString& text)
{
    text.remove(QChar(u'\0'));
}

QString AlphaNumericOnly(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (IsAsciiAlphaNumeric(c))
            result += c;
    return result;
}

bool IsAlphaNumericChar(const QString& text)
{
    return text.size() == 1 && IsAsciiAlphaNumeric(text[0]);
}

QString OSNameFromSMB(const QString& nativeOS, const QString& role)
{
    // Rows are tried in order, and the first exact, case-sensitive match of the native-OS text
    // decides; its role rule then picks one of its two names.
    for (const OSNameRow& row : OSNames) {
        if (nativeOS != QStringView(row.NativeOS))
            continue;
        return QString::fromUtf16(RoleRuleHolds(row, role) ? row.NameForRole : row.Name);
    }
    return QString();
}

// Each range is offset from its first character; 'c' gives 99 - 97 + 10 = 12.
int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace TextHelpers
