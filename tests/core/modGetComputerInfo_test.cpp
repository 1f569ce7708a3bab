/*
 * Checks that each computer-name kind is derived from the system host name, and that GetJoinInfo
 * reports the machine as not joined.
 */
#include "core/modGetComputerInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

using namespace modGetComputerInfo;

TEST(modGetComputerInfo, NamesComeFromTheHostName)
{
    // The buffer is zero-filled and one byte longer than the length passed to gethostname, so the
    // name always ends in a nul.
    char buffer[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(buffer, sizeof buffer - 1), 0);
    const QString host = QString::fromLocal8Bit(buffer);
    const QString firstLabel = host.section(QLatin1Char('.'), 0, 0);

    // The NetBIOS form is the first label cut to 15 characters and upper-cased, e.g.
    // "web-server-primary-01.lan" gives "WEB-SERVER-PRIM".
    EXPECT_EQ(GetComputerNameOfType(ComputerNameNetBIOS), firstLabel.left(15).toUpper());
    EXPECT_LE(GetComputerNameOfType(ComputerNameNetBIOS).size(), 15);
    EXPECT_EQ(GetComputerNameOfType(ComputerNameDnsHostname), firstLabel);
    EXPECT_EQ(GetComputerNameOfType(ComputerNameDnsFullyQualified), host);
    // The domain is everything after the first dot, empty when the host name has none; an unknown
    // kind such as 99 gives empty text.
    EXPECT_EQ(GetComputerNameOfType(ComputerNameDnsDomain), host.contains(QLatin1Char('.')) ? host.section(QLatin1Char('.'), 1) : QString());
    EXPECT_EQ(GetComputerNameOfType(99), QString());
}

TEST(modGetComputerInfo, ALinuxComputerIsNotJoinedAndKeepsTheCallersTexts)
{
    QString name = QStringLiteral("n"), kind = QStringLiteral("k");
    // GetJoinInfo returns false and leaves both out-parameters exactly as the caller set them.
    EXPECT_FALSE(GetJoinInfo(QString(), name, kind));
    EXPECT_EQ(name, QStringLiteral("n"));
    EXPECT_EQ(kind, QStringLiteral("k"));
}
