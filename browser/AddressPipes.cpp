#include "browser/AddressPipes.h"

#include "core/IP_Addresses.h"

#include <cstdlib>

namespace AddressPipes {

namespace {

// The link the previous row left: whether the current row continues a run of pipes.
enum class Link { None, ElbowTop, Straight, ElbowBot, Lonely };

} // namespace

std::optional<QString> LonelyIPIcon(int gap)
{
    if (gap <= 0)
        return std::nullopt;
    if (gap <= 2)
        return QStringLiteral("7-LonelyIP");
    if (gap <= 10)
        return QStringLiteral("6-LonelyIP");
    if (gap <= 20)
        return QStringLiteral("5-LonelyIP");
    if (gap <= 30)
        return QStringLiteral("3-LonelyIP");
    return QStringLiteral("1-LonelyIP");
}

std::vector<QString> IPPipes(const QStringList& addresses, bool sortedByIP)
{
    std::vector<QString> icons;
    if (addresses.size() == 1)
        return icons;

    std::vector<int> octets;
    octets.reserve(static_cast<std::size_t>(addresses.size()));
    for (const QString& address : addresses)
        octets.push_back(IP_Addresses::LastOctetOf(address));

    QString lastLonely = QString::fromUtf16(Blank17);
    // The lonely icon of a row with previous octet p, own octet c and next octet n (0 = none).
    const auto lonely = [&](int p, int c, int n) {
        if (!sortedByIP)
            return QString::fromUtf16(Blank17);
        int gap = 0;
        if (p != 0 && n != 0)
            gap = std::abs(p - n) - 2; // free addresses on both sides together
        else if (p == 0)
            gap = std::abs(c - n) - 1;
        else
            gap = std::abs(c - p) - 1;
        if (const auto key = LonelyIPIcon(gap))
            lastLonely = *key;
        return lastLonely;
    };

    Link link = Link::None;
    int previous = 0;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const int current = octets[i];
        // After the group's last row comes the next group row (or nothing): octet 0 either way.
        const int next = i + 1 < octets.size() ? octets[i + 1] : 0;
        if (next != 0 && (link == Link::ElbowTop || link == Link::Straight)) {
            const bool joined = std::abs(next - current) == 1;
            icons.push_back(QString::fromUtf16(joined ? PipeStraight : PipeElbowBot));
            link = joined ? Link::Straight : Link::ElbowBot;
        } else if (next != 0) {
            if (std::abs(next - current) == 1) {
                icons.push_back(QString::fromUtf16(PipeElbowTop));
                link = Link::ElbowTop;
            } else {
                icons.push_back(lonely(previous, current, next));
                link = Link::Lonely;
            }
        } else if (std::abs(current - previous) == 1) {
            icons.push_back(QString::fromUtf16(PipeElbowBot));
            link = Link::ElbowBot;
        } else {
            icons.push_back(lonely(previous, current, next));
            link = Link::Lonely;
        }
        previous = current;
    }
    return icons;
}

} // namespace AddressPipes
