#include "app/SystemHandles.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(SystemHandles, ClosingTheSocketStopsTheNodeStatusQueryFirst)
{
    // Unanswered, the query would go on polling the socket for five and a half seconds; closing
    // stops it at its next poll and only then closes the socket it reads.
    SystemHandles handles;
    handles.OpenUDPSocket();
    ASSERT_GT(handles.UDPSocket(), 0);
    handles.StartNodeStatusQuery(u"127.0.0.1"_qs);
    QElapsedTimer timer;
    timer.start();
    handles.CloseSocketAndPingHandle();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(handles.UDPSocket(), 0);
}
