#pragma once
// Program versions as three numbers, and the rule that decides whether an offered version is an
// update. Versions compare number by number (1.0.10000 is older than 1.1.0), never by gluing
// their digits together.

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

struct ProgramVersion {
    std::uint32_t Major = 0;
    std::uint32_t Minor = 0;
    std::uint32_t Revision = 0;

    friend auto operator<=>(const ProgramVersion&, const ProgramVersion&) = default;

    // "M.m.R" in plain decimals.
    QString ToText() const;
    // Three decimal numbers joined by "." (blanks around the whole allowed); nullopt for anything
    // else, a number too large for 32 bits included.
    static std::optional<ProgramVersion> Parse(const QString& text);
    // The version this program was built as.
    static ProgramVersion Installed();
};

// What an offered version means for the installed one.
enum class VersionVerdict {
    UpdateOffered,   // newer (or due by the beta rule): offer the download
    Same,            // the installed version is the offered one
    InstalledNewer,  // nothing to offer
    Unreadable,      // the offered version is no version
};

// Beta builds carry revisions of 1000 and up; their last three digits count the beta's own
// releases, so a beta is offered a release whose revision's last three digits are higher even
// when the version as a whole is older.
inline constexpr std::uint32_t FirstBetaRevision = 1000;

VersionVerdict JudgeOfferedVersion(const QString& offered, const ProgramVersion& installed, bool betaBuild);
