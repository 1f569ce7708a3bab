// The browser sorts address cells that hold whatever a scan or an import wrote. The address order
// is the order of the padded texts (fsNormalizeIPAddress), character by character, whatever shortcut
// the comparison takes; it is antisymmetric and transitive, so a sort never sees a contradiction.
// Padding keeps the parts and their order: every part becomes its last three characters, zero
// padded, and padding a padded text again changes nothing. The scan-ease order is by rank.
//
// The input holds three cell texts separated by NUL bytes; they are compared as texts and, when they
// read as numbers, as numbers too.

#include "FuzzInput.h"

#include "browser/StatusIcons.h"

#include <QList>
#include <QStringList>

namespace {

int Sign(int value)
{
    // Gives -1, 0 or 1 without a branch; for example, -42 gives 0 - 1 = -1.
    return (value > 0) - (value < 0);
}

int PaddedOrder(const Value& a, const Value& b)
{
    // The reference order: both values are padded and compared case-sensitively, then reduced to
    // its sign so it can be compared with CompareAddresses.
    return Sign(QString::compare(StatusIcons::fsNormalizeIPAddress(a), StatusIcons::fsNormalizeIPAddress(b),
                                 Qt::CaseSensitive));
}

void CheckNormalized(const Value& value)
{
    const QString text = value.ToText();
    const QString padded = StatusIcons::fsNormalizeIPAddress(value);
    // An empty cell has no parts to check, so only its padded text being empty is required.
    if (text.isEmpty()) {
        FuzzInput::Require(padded.isEmpty(), "an empty cell stays empty");
        return;
    }
    // The padded text must split into the same number of dotted parts, matched by position; for
    // example, "1.22.333" must give "001.022.333".
    const QStringList parts = text.split(u'.');
    const QStringList paddedParts = padded.split(u'.');
    FuzzInput::Require(paddedParts.size() == parts.size(), "padding keeps the parts");
    bool emptyPart = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString& out = paddedParts[i];
        emptyPart = emptyPart || part.isEmpty();
        // An empty part must become two characters, so "1..2" must pad to "001.00.002".
        FuzzInput::Require(out.size() == (part.isEmpty() ? 2 : 3), "three characters a part, two for an empty one");
        const qsizetype kept = std::min<qsizetype>(part.size(), 3);
        // A part longer than three keeps only its tail; for example, "1234" must become "234".
        FuzzInput::Require(out.endsWith(part.right(kept)), "a part keeps its last three characters");
        // The characters in front of the kept tail must all be zeros; for example, "7" must give
        // "007".
        for (qsizetype j = 0; j < out.size() - kept; ++j)
            FuzzInput::Require(out[j] == u'0', "padding is zeros");
    }
    // Idempotence is only required without empty parts: a two-character "00" is a non-empty part
    // on a second pass and would have to grow to three characters.
    if (!emptyPart)
        FuzzInput::Require(StatusIcons::fsNormalizeIPAddress(Value(padded)) == padded, "padding twice changes nothing");
}

void CheckPair(const Value& a, const Value& b)
{
    const int ab = StatusIcons::CompareAddresses(a, b);
    // The order's value must be the plain sign, because the padded order is compared with it
    // exactly.
    FuzzInput::Require(ab >= -1 && ab <= 1, "the address order gives -1, 0 or 1");
    FuzzInput::Require(ab == PaddedOrder(a, b), "the address order is the padded-text order");
    FuzzInput::Require(ab == -StatusIcons::CompareAddresses(b, a), "the address order is antisymmetric");
    FuzzInput::Require(StatusIcons::CustomSortResult(QStringLiteral("NBIP"), a, b, 7) == ab,
                       "the address column sorts by address");

    // Scan ease must equal the difference of the ranks, which lie from 0 to 5, so it can run from
    // -5 to 5 and is not a sign.
    const int ease = StatusIcons::CompareScanEase(a, b);
    FuzzInput::Require(ease == -StatusIcons::CompareScanEase(b, a), "the scan-ease order is antisymmetric");
    const int rankA = StatusIcons::ScanEaseRank(a);
    FuzzInput::Require(rankA >= 0 && rankA <= 5, "ranks run from 0 to 5");
    FuzzInput::Require(ease == rankA - StatusIcons::ScanEaseRank(b), "scan ease compares ranks");
    // The 7 passed in is the grid's own result, which any column other than the address column
    // must return unchanged.
    FuzzInput::Require(StatusIcons::CustomSortResult(QStringLiteral("NBName"), a, b, 7) == 7,
                       "other columns keep the grid's result");
}

void CheckTriple(const Value& a, const Value& b, const Value& c)
{
    const int ab = StatusIcons::CompareAddresses(a, b);
    const int bc = StatusIcons::CompareAddresses(b, c);
    const int ac = StatusIcons::CompareAddresses(a, c);
    // If a ≤ b ≤ c, then a ≤ c, and a equals c only when all three are equal.
    if (ab <= 0 && bc <= 0)
        FuzzInput::Require(ac <= 0 && (ac < 0 || (ab == 0 && bc == 0)), "the address order is transitive");
    // Two equal addresses must compare the same way with any third address.
    if (ab == 0)
        FuzzInput::Require(ac == bc, "equal addresses compare alike");
}

std::vector<Value> AsValues(const QString& text)
{
    // Each text gives up to three values: "12" gives text, double and int, "1.5" gives text and
    // double, "x" gives only text.
    std::vector<Value> values{Value(text)};
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        values.emplace_back(number);
    const int whole = text.toInt(&ok);
    if (ok)
        values.emplace_back(std::int32_t(whole));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The parts are the NUL-separated cell texts; absent ones stay empty.
    const QList<QByteArray> parts = bytes.split('\0');
    QString texts[3];
    for (int i = 0; i < 3; ++i)
        texts[i] = i < parts.size() ? QString::fromUtf8(parts[i]) : QString();

    std::vector<Value> values;
    for (const QString& text : texts) {
        for (Value& value : AsValues(text))
            values.push_back(std::move(value));
    }
    for (const Value& value : values) {
        CheckNormalized(value);
        FuzzInput::Require(StatusIcons::CompareAddresses(value, value) == 0, "an address equals itself");
    }
    // Every ordered pair is checked, mixing texts, doubles and ints, and each value is also paired
    // with itself.
    for (const Value& a : values) {
        for (const Value& b : values)
            CheckPair(a, b);
    }
    // Transitivity is checked on the three texts only, in all 27 orderings with repeats.
    const Value a(texts[0]), b(texts[1]), c(texts[2]);
    const Value* order[] = {&a, &b, &c};
    for (const Value* x : order) {
        for (const Value* y : order) {
            for (const Value* z : order)
                CheckTriple(*x, *y, *z);
        }
    }

    const int requested = parts.size() > 3 ? int(qHash(parts[3]) % 100000) : int(size * 7);
    // The maximum lies from 0 to 39 above the requested value.
    const int maximum = requested + int(size % 40);
    const int snapped = StatusIcons::SnappedScrollValue(requested, maximum);
    // The result must be the last multiple of 17 at or below the requested value, or the maximum;
    // for example, a requested 40 with a maximum of 45 must give 34.
    FuzzInput::Require(snapped <= requested && requested - snapped < 17, "down to a whole row");
    FuzzInput::Require(snapped == maximum || snapped % 17 == 0, "a whole row, or the very end");
    // Scrolling to the very end stays there even when the end is not a multiple of 17.
    FuzzInput::Require(StatusIcons::SnappedScrollValue(maximum, maximum) == maximum, "the end shows the last row");
    return 0;
}
