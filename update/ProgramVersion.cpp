/*
 * Formats, parses and compares three-part versions, and judges an offered version against the
 * installed one, including the beta rule on the last three digits of the revision.
 */
#include "update/ProgramVersion.h"

#include "core/BuildInfo.h"

#include <QStringList>

QString ProgramVersion::ToText() const
{
    return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Revision);
}

std::optional<ProgramVersion> ProgramVersion::Parse(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    std::uint32_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        // Up to ten digits may still exceed 32 bits, for example "4294967296"; toUInt's ok flag
        // rejects that.
        if (part.isEmpty() || part.size() > 10)
            return std::nullopt;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        bool ok = false;
        numbers[i] = part.toUInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return ProgramVersion{numbers[0], numbers[1], numbers[2]};
}

ProgramVersion ProgramVersion::Installed()
{
    return {std::uint32_t(BuildInfo::VersionMajor), std::uint32_t(BuildInfo::VersionMinor),
            std::uint32_t(BuildInfo::VersionRevision)};
}

VersionVerdict JudgeOfferedVersion(const QString& offered, const ProgramVersion& installed, bool betaBuild)
{
    const auto version = ProgramVersion::Parse(offered);
    if (!version)
        return VersionVerdict::Unreadable;
    // Example: a beta build at 1.0.1005 offered 1.0.12 compares 5 with 12, so the update is
    // offered even though 1.0.12 is older as a whole.
    const bool betaUpdateDue = betaBuild && installed.Revision >= FirstBetaRevision
        && installed.Revision % 1000 < version->Revision % 1000;
    // The defaulted <=> compares Major, then Minor, then Revision.
    if (*version > installed || betaUpdateDue)
        return VersionVerdict::UpdateOffered;
    if (*version == installed)
        return VersionVerdict::Same;
    return VersionVerdict::InstalledNewer;
}
