// The workers' event relay: what it forwards, to whom, and when it stops.

#include "engine/clsTestDLLWrapper.h"

#include "engine/clsImplTestDLLEvents.h"
#include "platform/worker/AsyncControl.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Writes down each event it receives as "kind:key".
class RecordingReceiver final : public clsImplTestDLLEvents {
public:
    void WSend(const WSendEvent& e) override { Seen << QStringLiteral("WSend:") + e.sKey; }
    void NewSend(const WSendEvent& e) override { Seen << QStringLiteral("NewSend:") + e.sKey; }
    void ScanStatEnv(const ScanStatEnvEvent& e) override { Seen << QStringLiteral("ScanStatEnv:") + e.sNBKey; }
    // Events in arrival order, so the final check also checks their order.
    QStringList Seen;
};

WSendEvent Keyed(const char* key)
{
    WSendEvent e;
    e.sKey = QString::fromLatin1(key);
    return e;
}

TEST(clsTestDLLWrapper, RelaysItsWorkersEventsToItsReceiverOnly)
{
    AsyncControl first;
    AsyncControl second;
    RecordingReceiver receiver;
    clsTestDLLWrapper relay;
    // A new relay starts with neither a worker nor a receiver.
    EXPECT_EQ(relay.MyEvent(), nullptr);
    EXPECT_EQ(relay.Callback(), nullptr);

    relay.SetMyEvent(&first);
    // A worker is set but no receiver yet: this event is dropped, not kept for later.
    emit first.WSend(Keyed("no receiver yet"));
    relay.SetCallback(&receiver);
    EXPECT_EQ(relay.MyEvent(), &first);
    EXPECT_EQ(relay.Callback(), &receiver);
    emit first.WSend(Keyed("a"));
    emit first.NewSend(Keyed("b"));
    ScanStatEnvEvent status;
    status.sNBKey = QStringLiteral("c");
    emit first.ScanStatEnv(status);

    // Another worker: the first one's events no longer arrive.
    relay.SetMyEvent(&second);
    EXPECT_EQ(relay.MyEvent(), &second);
    emit first.WSend(Keyed("old worker"));
    emit second.WSend(Keyed("d"));

    // Clearing the receiver while a worker is still set drops that worker's events.
    relay.SetCallback(nullptr);
    EXPECT_EQ(relay.Callback(), nullptr);
    emit second.WSend(Keyed("receiver gone"));
    relay.SetMyEvent(nullptr);
    EXPECT_EQ(relay.MyEvent(), nullptr);

    // Only the four events sent while both ends were set arrive, in the order sent.
    EXPECT_EQ(receiver.Seen, (QStringList{u"WSend:a"_qs, u"NewSend:b"_qs, u"ScanStatEnv:c"_qs, u"WSend:d"_qs}));
}

} // namespace
