#include "ping/EchoPayloads.h"

#include "support/HostileFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <unistd.h>

using namespace EchoPayloads;

namespace {

TEST(EchoPayloads, FirstPassAndRePingPayloads)
{
    EXPECT_EQ(FirstPassPayload(), QByteArray(32, '\0'));
    // A silent host's re-pings carry 64, 32 and 64 bytes after its 32-byte first echo.
    int size = FirstPassSize;
    std::vector<int> sizes;
    for (int pass = 2; pass <= 4; ++pass)
        sizes.push_back(size = NextRePingSize(size));
    EXPECT_EQ(sizes, (std::vector<int>{64, 32, 64}));
    EXPECT_EQ(RePingPayload(64), QByteArray(64, '*'));
    EXPECT_EQ(RePingPayload(-1), QByteArray());
}

TEST(EchoPayloads, RemeasurePayloadIsExactlyTheSizeAsked)
{
    const QByteArray text("abcdef");
    struct Case {
        const char* Name;
        QByteArray Text;
        int Size;
        std::int64_t Start;
        QByteArray Expected;
    };
    const Case cases[] = {
        {"inside the text", text, 3, 2, "bcd"},
        {"to the very end", text, 2, 5, "ef"},
        {"wraps at the end", text, 4, 5, "efab"},
        {"longer than the text", text, 14, 1, "abcdefabcdefab"},
        {"start past the end", text, 2, 8, "bc"},
        {"start below 1 (empty draw range)", text, 3, -1, "efa"},
        {"one byte", text, 1, 1, "a"},
        {"nothing asked", text, 0, 1, ""},
        {"no payload text", QByteArray(), 5, 1, "*****"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemeasurePayload(c.Text, c.Size, c.Start), c.Expected) << c.Name;
    EXPECT_EQ(RemeasurePayload(text, 70000, 1).size(), MaxSize);
}

// The payload text comes from a file of the program folder, and its bytes go out in echoes to the
// hosts swept: only a regular file of that very name is read. A link there (to a file of the
// user's, to a device) or a device gives no text, and a FIFO holds nothing up. A regular file, a
// large one too, gives the text it always gave.
TEST(EchoPayloads, PayloadTextIsReadOnlyFromARegularFileOfThatName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ping.7z"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    for (const HostileFiles::Kind kind : {HostileFiles::Kind::LinkToFile, HostileFiles::Kind::DanglingLink,
                                          HostileFiles::Kind::LinkToDevZero, HostileFiles::Kind::DeviceNode,
                                          HostileFiles::Kind::Fifo, HostileFiles::Kind::Folder}) {
        SCOPED_TRACE(HostileFiles::NameOf(kind));
        const QString skip = HostileFiles::Make(kind, path, outside);
        if (!skip.isEmpty()) {
            std::printf("skipping %s: %s\n", HostileFiles::NameOf(kind), qPrintable(skip));
            continue;
        }
        std::future<QByteArray> text = std::async(std::launch::async, [&] { return PayloadTextFromFile(path); });
        if (text.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "reading the payload text waits on what stands at its name";
            // A writer that comes and goes lets a reader that waits for one go on.
            const int writer = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_EQ(text.get(), QByteArray());
        EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString());
        HostileFiles::Remove(path);
    }

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = QByteArray("payload ").repeated(int(MaxFileBytes / 8) + 100);
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    EXPECT_EQ(PayloadTextFromFile(path), PayloadTextFromBytes(bytes.left(MaxFileBytes)));
}

} // namespace
