/*
 * Checks the feed resolver two ways: the parser that picks one address out of a resolver's
 * space-separated answer, and the network resolver that sends a query to a named DNS server and
 * reports the address later through the Qt event loop. The second test needs a responder bound on
 * port 53 of a loopback address, and skips itself when the loopback server could not be started
 * there.
 */
#include "support/LoopbackUpdateServer.h"

#include "support/EventLoopWait.h"

#include "update/FeedServices.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(FeedResolver, TakesTheFirstUsableAddressOfAnAnswer)
{
    struct Case {
        const char* Answer;
        const char* Expected;
    };
    // A three-part form is passed over, and so are the unspecified, multicast and broadcast
    // addresses, until a unicast one comes. A token carrying a semicolon is not an address and
    // neither is a bare word, so that answer gives the empty string, as an empty answer does.
    const Case cases[] = {
        {"", ""},
        {"192.0.2.7", "192.0.2.7"},
        {"192.0.2.7 198.51.100.9", "192.0.2.7"},
        {"0.0.0.0 224.0.0.1 255.255.255.255 198.51.100.9", "198.51.100.9"},
        {"1.2.3 192.0.2.7", "192.0.2.7"},
        {"192.0.2.7; rm", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FeedResolver::FirstUsableAddress(QString::fromLatin1(c.Answer)), QString::fromLatin1(c.Expected)) << c.Answer;
}

TEST(FeedResolver, AsksTheGivenResolverOffTheWindowsThread)
{
    // A DNS responder on a loopback address of this namespace; binding port 53 needs root there.
    LoopbackServer responder({QStringLiteral("dns"), QStringLiteral("127.0.0.53"), QStringLiteral("127.0.0.77")});
    // Port stays 0 when the responder could not bind.
    if (responder.Port == 0)
        GTEST_SKIP() << "no DNS responder on 127.0.0.53:53 (needs root in the test's network namespace)";
    const auto resolver = MakeNetworkFeedResolver();
    std::optional<QString> address;
    // The responder answers with the second address it was given, which is what the result is
    // checked against.
    resolver->Resolve(QStringLiteral("quarvelin.invalid"), QStringLiteral("127.0.0.53"), [&](const QString& a) { address = a; });
    EXPECT_FALSE(address.has_value()); // the answer comes later, never inside the call
    ASSERT_TRUE(RunEventsUntil([&] { return address.has_value(); }, 20000));
    EXPECT_EQ(*address, QStringLiteral("127.0.0.77"));

    // A lookup given up on never answers.
    std::optional<QString> dropped;
    resolver->Resolve(QStringLiteral("quarvelin.invalid"), QStringLiteral("127.0.0.53"), [&](const QString& a) { dropped = a; });
    resolver->Cancel();
    // A predicate that never holds turns this into a plain 1.5 s run of the event loop, time
    // enough for a late answer to arrive had Cancel not dropped it.
    RunEventsUntil([] { return false; }, 1500);
    EXPECT_FALSE(dropped.has_value());
}

} // namespace
