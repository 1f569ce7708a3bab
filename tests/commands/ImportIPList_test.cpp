// Importing an address list: which lines become scan sources.

#include "commands/ImportIPList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ImportIPList, TakesPrivateDottedQuadsOneLinePerAddressSplitAtCRLF)
{
    struct Case {
        const char* What;
        QString Text;
        QStringList Accepted;
    };
    const Case cases[] = {
        {"two networks from three lines", u"192.168.1.10\r\n192.168.1.20\r\n10.0.0.5"_qs,
         {u"192.168.1.10"_qs, u"192.168.1.20"_qs, u"10.0.0.5"_qs}},
        {"the ends of the private blocks", u"172.31.255.255\r\n172.16.0.0\r\n192.168.255.254"_qs,
         {u"172.31.255.255"_qs, u"172.16.0.0"_qs, u"192.168.255.254"_qs}},
        {"public, empty, broadcast and short lines", u"8.8.8.8\r\n\r\n255.255.255.255\r\n1.2.3\r\n172.32.0.1"_qs, {}},
        {"LF alone leaves one line", u"192.168.1.10\n192.168.1.20"_qs, {}},
        {"a trailing CR LF adds an empty last line", u"10.1.2.3\r\n"_qs, {u"10.1.2.3"_qs}},
        {"lines are not trimmed", u" 10.1.2.3\r\n10.1.2.4 \r\n10.1.2.5"_qs, {u"10.1.2.5"_qs}},
        {"short and octal forms name other networks", u"192.168.1\r\n010.1.2.3\r\n0xa.1.2.3"_qs, {}},
        {"loopback and link-local are not private", u"127.0.0.1\r\n169.254.1.1"_qs, {}},
        {"no comments or headers", u"# list\r\nAddress\r\n192.168.7.1 # office"_qs, {}},
        {"empty file", QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportIPList::ImportableAddresses(c.Text), c.Accepted) << c.What;
}

TEST(ImportIPList, HandsEachAddressOfTheFileToTheScanSourcesAsImported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.txt"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("192.168.1.10\r\n8.8.8.8\r\n10.0.0.5\r\n");
    file.close();
    QStringList added;
    const int count = ImportIPList::Import(path, [&added](const QString& address, const QString& status) {
        added << address + u' ' + status;
    });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(added, (QStringList{u"192.168.1.10 Imported"_qs, u"10.0.0.5 Imported"_qs}));
    EXPECT_EQ(ImportIPList::Import(dir.filePath(u"missing.txt"_qs), [](const QString&, const QString&) {
        ADD_FAILURE();
    }),
              0);
}

} // namespace
