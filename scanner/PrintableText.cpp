#include "scanner/PrintableText.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace PrintableText {

namespace {

// Line and paragraph separators break a grid row as surely as a line feed does.
bool IsBreaking(QChar::Category category)
{
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

// Walks the text once, mapping each character as Printable describes and, when collapse is set,
// folding white space; stops as soon as maxChars characters are written.
QString Map(QStringView text, qsizetype maxChars, bool collapse)
{
    while (!text.isEmpty() && text.back().isNull())
        text.chop(1);
    QString out;
    out.reserve(std::min(text.size(), std::max<qsizetype>(maxChars, 0)));
    bool pendingBlank = false;
    auto append = [&](QStringView mapped) {
        if (pendingBlank) {
            if (out.size() + 1 + mapped.size() > maxChars)
                return false;
            out += QLatin1Char(' ');
            pendingBlank = false;
        }
        if (out.size() + mapped.size() > maxChars)
            return false;
        out += mapped;
        return true;
    };
    const QChar replacement(QChar::ReplacementCharacter);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        QStringView mapped = text.sliced(i, 1);
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            mapped = text.sliced(i, 2);
            ++i;
            if (QChar::category(QChar::surrogateToUcs4(c, text[i])) == QChar::Other_Format)
                mapped = QStringView(&replacement, 1);
        } else if (c.isSurrogate()) {
            mapped = QStringView(&replacement, 1);
        } else if (IsBreaking(c.category()) || c.category() == QChar::Other_Format) {
            mapped = c.isSpace() ? u" " : QStringView(&replacement, 1);
        }
        if (collapse && mapped.size() == 1 && mapped.front().isSpace()) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (!append(mapped))
            break;
    }
    return out;
}

} // namespace

QString FromDeviceBytes(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QString Printable(QStringView text, qsizetype maxChars)
{
    return Map(text, maxChars, false);
}

QString Collapsed(QStringView text, qsizetype maxChars)
{
    return Map(text, maxChars, true);
}

QString Shortened(QStringView text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text.toString();
    if (maxChars <= 0)
        return QString();
    const QChar ellipsis(0x2026);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    characters.setPosition(maxChars - 1);
    if (!characters.isAtBoundary())
        characters.toPreviousBoundary();
    return text.first(std::max<qsizetype>(0, characters.position())).toString() + ellipsis;
}

} // namespace PrintableText
