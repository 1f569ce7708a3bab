// The DNS server list is text the user types or a settings file holds. What is asked is at most
// three servers, each a strict dotted quad of the text, in the text's order, and the first three
// such entries at that; a list written back from them reads the same. A list with no usable
// server asks no one: the lookup comes back empty at once, without a query.

#include "FuzzInput.h"

#include "core/Clock.h"
#include "core/DNSLookupAPI.h"
#include "core/IP_Addresses.h"

#include <QStringList>

namespace {

void Check(const QString& text)
{
    const QStringList servers = DNSLookupAPI::ParseResolverList(text);
    FuzzInput::Require(servers.size() <= DNSLookupAPI::MaxResolvers, "at most three servers");

    QStringList valid;
    for (const QString& entry : text.split(u' ')) {
        if (IP_Addresses::ParseDottedQuad(entry))
            valid << entry;
    }
    FuzzInput::Require(servers == valid.mid(0, DNSLookupAPI::MaxResolvers), "the first three strict addresses, in order");
    for (const QString& server : servers) {
        const auto address = IP_Addresses::ParseDottedQuad(server);
        FuzzInput::Require(address.has_value(), "every server is a strict dotted quad");
        FuzzInput::Require(!server.contains(u' ') && server.size() >= 7 && server.size() <= 15, "one address per entry");
    }
    FuzzInput::Require(DNSLookupAPI::ParseResolverList(servers.join(u' ')) == servers, "the list written back reads the same");

    if (servers.isEmpty() && !text.isEmpty()) {
        // No server to ask: nothing is sent, so the answer is immediate (a query would wait for
        // the resolver's time-out on this isolated network).
        const std::int64_t start = Clock::Current().NowMs();
        const QString answer = DNSLookupAPI::ResolveARecords(QStringLiteral("fuzz.invalid"), text);
        FuzzInput::Require(answer.isEmpty(), "no server, no addresses");
        FuzzInput::Require(Clock::Current().NowMs() - start < 1000, "no server, no query");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check(FuzzInput::AsUtf8(data, size));
    Check(FuzzInput::AsLatin1(data, size));
    return 0;
}
