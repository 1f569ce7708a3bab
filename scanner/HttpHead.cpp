#include "scanner/HttpHead.h"

#include "core/HttpTransfer.h"
#include "core/IP_Addresses.h"
#include "scanner/PrintableText.h"

#include <QList>

#include <vector>

namespace HttpHead {

namespace {

constexpr QByteArrayView StatusLineStart = "HTTP/";
constexpr qsizetype MaxHostChars = 253;
constexpr qsizetype MaxHostLabelChars = 63;
constexpr std::uint16_t HttpPort = 80;
constexpr std::uint16_t HttpsPort = 443;
constexpr int MinStatusCode = 100;
constexpr int MaxStatusCode = 599;
// A reference ("&amp;", "&#x1F600;") longer than this cannot name a character; it also keeps the
// number of a numeric one (at most 8 hex or 9 decimal digits) within 32 bits.
constexpr qsizetype MaxEntityChars = 10;

bool IsHostNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
}

bool IsAllDigits(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 0x7F)
            return false;
    }
    return true;
}

bool IsRequestHost(QStringView host)
{
    if (IP_Addresses::ParseDottedQuad(host))
        return true;
    if (host.isEmpty() || host.size() > MaxHostChars)
        return false;
    const auto labels = host.split(QLatin1Char('.'));
    for (const QStringView label : labels) {
        if (label.isEmpty() || label.size() > MaxHostLabelChars || label.front() == QLatin1Char('-')
            || label.back() == QLatin1Char('-'))
            return false;
        for (const QChar c : label) {
            if (!IsHostNameChar(c))
                return false;
        }
    }
    // A name ending in a number is an address in some reader's eyes ("10.1", "1.2.3.077").
    return !IsAllDigits(labels.back());
}

bool IsRequestPath(QByteArrayView path)
{
    if (!path.startsWith('/'))
        return false;
    for (const char c : path) {
        if (c <= 0x20 || c >= 0x7F)
            return false;
    }
    return true;
}

// The characters of a header name (a token).
bool IsTokenChar(char c)
{
    static constexpr QByteArrayView others = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || others.contains(c);
}

bool IsToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!IsTokenChar(c))
            return false;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView TrimBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && IsBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

struct Line {
    ReadState State = ReadState::Incomplete;
    QByteArrayView Text; // without its line end
    qsizetype Next = 0;  // where the following line starts
};

// The line at pos, ended by LF or CR LF (a bare LF is common from small embedded servers).
Line NextLine(QByteArrayView bytes, qsizetype pos)
{
    const QByteArrayView rest = bytes.sliced(pos);
    const qsizetype window = std::min(rest.size(), MaxLineBytes + 2);
    const qsizetype end = rest.first(window).indexOf('\n');
    if (end < 0)
        return {window == MaxLineBytes + 2 ? ReadState::Malformed : ReadState::Incomplete, {}, pos};
    QByteArrayView text = rest.first(end);
    if (text.endsWith('\r'))
        text.chop(1);
    // A CR or NUL inside a line is how header injection and request smuggling look.
    if (text.size() > MaxLineBytes || text.contains('\r') || text.contains('\0'))
        return {ReadState::Malformed, {}, pos};
    return {ReadState::Complete, text, pos + end + 1};
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/" DIGIT ["." DIGIT] SP 3DIGIT [SP reason]; the reason is core's reading of the line.
bool ReadStatusLine(QByteArrayView line, Response& response)
{
    if (!line.startsWith(StatusLineStart))
        return false;
    const QByteArrayView afterName = line.sliced(StatusLineStart.size());
    const qsizetype versionEnd = afterName.indexOf(' ');
    if (versionEnd < 0)
        return false;
    const QByteArrayView version = afterName.first(versionEnd);
    const bool versionOk = (version.size() == 1 && IsDigit(version[0]))
        || (version.size() == 3 && IsDigit(version[0]) && version[1] == '.' && IsDigit(version[2]));
    const QByteArrayView rest = afterName.sliced(versionEnd + 1);
    if (!versionOk || rest.size() < 3 || !IsDigit(rest[0]) || !IsDigit(rest[1]) || !IsDigit(rest[2])
        || (rest.size() > 3 && rest[3] != ' '))
        return false;
    const int code = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    const auto reason = HttpTransfer::StatusLineReason(line);
    if (code < MinStatusCode || code > MaxStatusCode || !reason)
        return false;
    response.Version = QString::fromLatin1(version);
    response.StatusCode = code;
    response.Reason = PrintableText::Collapsed(*reason, MaxFieldChars);
    return true;
}

// The realm parameter of the first challenge in a WWW-Authenticate value that has one. The value
// is a list of challenges, "scheme" followed by name=value parameters or a token68, separated by
// commas; a quoted value may hold commas, equals signs and \-escaped characters, so the value is
// walked token by token rather than searched for "realm=".
std::optional<QByteArray> RealmOf(QByteArrayView value)
{
    qsizetype at = 0;
    auto skip = [&](auto&& test) {
        while (at < value.size() && test(value[at]))
            ++at;
    };
    while (at < value.size()) {
        skip([](char c) { return IsBlank(c) || c == ','; });
        const qsizetype nameAt = at;
        skip(IsTokenChar);
        const QByteArrayView name = value.sliced(nameAt, at - nameAt);
        skip(IsBlank);
        if (at >= value.size() || value[at] != '=') {
            if (name.isEmpty() && at < value.size())
                ++at; // a character that starts nothing
            continue;
        }
        ++at;
        skip(IsBlank);
        QByteArray parameter;
        if (at < value.size() && value[at] == '"') {
            for (++at; at < value.size() && value[at] != '"'; ++at) {
                if (value[at] == '\\' && at + 1 < value.size())
                    ++at;
                parameter += value[at];
            }
            ++at; // the closing quote
        } else {
            const qsizetype valueAt = at;
            skip(IsTokenChar);
            parameter = value.sliced(valueAt, at - valueAt).toByteArray();
        }
        if (name.compare("realm", Qt::CaseInsensitive) == 0)
            return parameter;
    }
    return std::nullopt;
}

// Appends the character a reference names, or U+FFFD for one that names none.
void AppendCodePoint(QString& text, std::uint32_t code)
{
    const bool valid = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!valid) {
        text += QChar(QChar::ReplacementCharacter);
        return;
    }
    const char32_t ucs = code;
    text += QString::fromUcs4(&ucs, 1);
}

// The number of a numeric reference without its "#": decimal digits, or "x" and hex digits.
std::optional<std::uint32_t> CodePointOf(QStringView number)
{
    const bool hex = !number.isEmpty() && (number.front() == QLatin1Char('x') || number.front() == QLatin1Char('X'));
    const QStringView digits = number.sliced(hex ? 1 : 0);
    if (digits.isEmpty())
        return std::nullopt;
    std::uint32_t code = 0;
    for (const QChar c : digits) {
        constexpr QByteArrayView hexDigits = "0123456789abcdef";
        const int digit = c.unicode() > 0x7F ? -1 : int(hexDigits.indexOf(char(c.toLower().unicode())));
        if (digit < 0 || digit >= (hex ? 16 : 10))
            return std::nullopt;
        code = code * (hex ? 16 : 10) + std::uint32_t(digit);
    }
    return code;
}

// The text with the character references a device's page title may use replaced; anything else
// that starts with "&" stays as it is, the way a browser shows it.
QString DecodeEntities(QStringView text)
{
    struct Named {
        QStringView Name;
        char16_t Character;
    };
    static constexpr Named named[] = {{u"amp", u'&'}, {u"lt", u'<'},    {u"gt", u'>'},
                                      {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u'\u00A0'}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView ahead = text.sliced(i).first(std::min(text.size() - i, MaxEntityChars + 2));
        const qsizetype end = text[i] == QLatin1Char('&') ? ahead.indexOf(QLatin1Char(';')) : -1;
        if (end < 2) {
            out += text[i];
            continue;
        }
        const QStringView reference = text.sliced(i + 1, end - 1);
        bool known = false;
        for (const Named& entity : named) {
            if (reference == entity.Name) {
                out += QChar(entity.Character);
                known = true;
            }
        }
        if (!known && reference.front() == QLatin1Char('#')) {
            const auto code = CodePointOf(reference.sliced(1));
            if (code) {
                AppendCodePoint(out, *code);
                known = true;
            }
        }
        if (!known) {
            out += text[i];
            continue;
        }
        i += end;
    }
    return out;
}

QString TitleOf(QByteArrayView body)
{
    const QByteArray lower = body.first(std::min(body.size(), TitleScanBytes)).toByteArray().toLower();
    for (qsizetype open = lower.indexOf("<title"); open >= 0; open = lower.indexOf("<title", open + 1)) {
        const qsizetype after = open + 6;
        if (after >= lower.size())
            return QString();
        const char next = lower[after];
        if (next != '>' && next != ' ' && next != '\t' && next != '\r' && next != '\n')
            continue; // <titles>, <title-bar>
        const qsizetype contentAt = lower.indexOf('>', after);
        const qsizetype close = contentAt < 0 ? -1 : lower.indexOf("</title", contentAt + 1);
        if (close < 0)
            return QString();
        const QString raw = PrintableText::FromDeviceBytes(body.sliced(contentAt + 1, close - contentAt - 1));
        return PrintableText::Collapsed(DecodeEntities(raw), MaxTitleChars);
    }
    return QString();
}

enum class Field { Server, Location, Authenticate, Other };

Field FieldOf(QByteArrayView name)
{
    if (name.compare("Server", Qt::CaseInsensitive) == 0)
        return Field::Server;
    if (name.compare("Location", Qt::CaseInsensitive) == 0)
        return Field::Location;
    if (name.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0)
        return Field::Authenticate;
    return Field::Other;
}

QString FieldText(QByteArrayView value)
{
    return PrintableText::Collapsed(PrintableText::FromDeviceBytes(value), MaxFieldChars);
}

Response Malformed()
{
    Response response;
    response.State = ReadState::Malformed;
    return response;
}

} // namespace

std::optional<QByteArray> BuildRequest(Method method, Scheme scheme, QStringView host, std::uint16_t port,
                                       QByteArrayView path)
{
    if (port == 0 || !IsRequestHost(host) || !IsRequestPath(path))
        return std::nullopt;
    const std::uint16_t ownPort = scheme == Scheme::Http ? HttpPort : HttpsPort;
    QByteArray hostHeader = host.toLatin1();
    if (port != ownPort)
        hostHeader += ':' + QByteArray::number(port);
    return QByteArray(method == Method::Head ? "HEAD " : "GET ") + path.toByteArray() + " HTTP/1.1\r\n"
        + "Host: " + hostHeader + "\r\n" + "Connection: close\r\n" + "\r\n";
}

Response ReadResponse(QByteArrayView bytes)
{
    // Anything that cannot grow into "HTTP/" is not a web server, however long one waits.
    if (!StatusLineStart.startsWith(bytes.first(std::min(bytes.size(), StatusLineStart.size()))))
        return Malformed();
    Line line = NextLine(bytes, 0);
    if (line.State == ReadState::Malformed)
        return Malformed();
    if (line.State == ReadState::Incomplete)
        return Response();
    Response response;
    if (!ReadStatusLine(line.Text, response))
        return Malformed();

    // The values of the fields kept, folded lines joined to the header they continue.
    std::vector<std::pair<Field, QByteArray>> fields;
    for (int lines = 0;; ++lines) {
        line = NextLine(bytes, line.Next);
        if (line.State == ReadState::Malformed)
            return Malformed();
        if (line.State == ReadState::Incomplete)
            return Response();
        if (line.Text.isEmpty())
            break;
        if (lines >= MaxHeaderLines)
            return Malformed();
        if (IsBlank(line.Text.front())) {
            if (fields.empty())
                return Malformed();
            if (fields.back().first != Field::Other)
                fields.back().second += ' ' + TrimBlanks(line.Text).toByteArray();
            continue;
        }
        const qsizetype colon = line.Text.indexOf(':');
        if (colon < 0 || !IsToken(line.Text.first(colon)))
            return Malformed();
        const Field field = FieldOf(line.Text.first(colon));
        const QByteArrayView value = TrimBlanks(line.Text.sliced(colon + 1));
        fields.emplace_back(field, field == Field::Other ? QByteArray() : value.toByteArray());
    }
    response.State = ReadState::Complete;
    response.HeadBytes = line.Next;

    bool haveServer = false, haveLocation = false, haveRealm = false;
    for (const auto& [field, value] : fields) {
        if (field == Field::Server && !haveServer) {
            response.Server = FieldText(value);
            haveServer = true;
        } else if (field == Field::Location && !haveLocation) {
            response.Location = FieldText(value);
            haveLocation = true;
        } else if (field == Field::Authenticate && !haveRealm) {
            if (const auto realm = RealmOf(value)) {
                response.Realm = FieldText(*realm);
                haveRealm = true;
            }
        }
    }
    response.Title = TitleOf(bytes.sliced(response.HeadBytes));
    return response;
}

} // namespace HttpHead
