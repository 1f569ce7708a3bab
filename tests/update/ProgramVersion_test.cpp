/*
 * Checks how an offered version text is judged against the installed version, and that versions
 * read and write as plain dotted decimals. Each of the three parts is compared as its own number,
 * so an earlier part decides before any later one. Surrounding spaces are accepted. A missing,
 * extra, negative, non-numeric or too large part makes the text unreadable.
 */
#include "update/ProgramVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramVersion, JudgesOfferedVersionsNumberByNumber)
{
    struct Case {
        const char* Offered;
        ProgramVersion Installed;
        bool Beta;
        VersionVerdict Expected;
    };
    // With Beta set, 1004 counts by its last three digits, 004. So 2.1.5 is offered as newer and
    // 2.1.3 counts as older, while without Beta 1004 beats 5 outright.
    const Case cases[] = {
        {"2.1.35", {2, 1, 35}, false, VersionVerdict::Same},
        {"2.1.36", {2, 1, 35}, false, VersionVerdict::UpdateOffered},
        {"2.0.99", {2, 1, 35}, false, VersionVerdict::InstalledNewer},
        // Beta builds: the last three digits of the revisions decide.
        {"2.1.5", {2, 1, 1004}, true, VersionVerdict::UpdateOffered},
        {"2.1.3", {2, 1, 1004}, true, VersionVerdict::InstalledNewer},
        {"2.1.5", {2, 1, 1004}, false, VersionVerdict::InstalledNewer},
        {"2.1.5", {2, 1, 4}, true, VersionVerdict::UpdateOffered},
        {"2.1.3", {2, 1, 4}, true, VersionVerdict::InstalledNewer},
        // Glued digits would call 1.0.10000 newer than 1.1.0, and 1.100.0 newer than 2.0.0.
        {"1.1.0", {1, 0, 10000}, false, VersionVerdict::UpdateOffered},
        {"1.0.10000", {1, 1, 0}, false, VersionVerdict::InstalledNewer},
        {"1.100.0", {2, 0, 0}, false, VersionVerdict::InstalledNewer},
        {"10.0.0", {9, 99, 9999}, false, VersionVerdict::UpdateOffered},
        {" 3.0.0 ", {2, 0, 0}, false, VersionVerdict::UpdateOffered},
        {"", {1, 0, 0}, false, VersionVerdict::Unreadable},
        {"2.1", {1, 0, 0}, false, VersionVerdict::Unreadable},
        {"2.1.x", {1, 0, 0}, false, VersionVerdict::Unreadable},
        {"2.-1.3", {1, 0, 0}, false, VersionVerdict::Unreadable},
        {"2.1.3.4", {1, 0, 0}, false, VersionVerdict::Unreadable},
        {"99999999999.0.0", {1, 0, 0}, false, VersionVerdict::Unreadable},
    };
    // The failure message names the offered text and the installed version written as text.
    for (const Case& c : cases)
        EXPECT_EQ(JudgeOfferedVersion(QString::fromLatin1(c.Offered), c.Installed, c.Beta), c.Expected)
            << c.Offered << " vs " << c.Installed.ToText().toStdString();
}

TEST(ProgramVersion, WritesPlainDecimals)
{
    EXPECT_EQ((ProgramVersion{1, 4, 45}).ToText(), QStringLiteral("1.4.45"));
    // Leading zeros in each part are read as decimal and dropped.
    EXPECT_EQ(ProgramVersion::Parse(QStringLiteral("01.02.0003")), (ProgramVersion{1, 2, 3}));
}

} // namespace
