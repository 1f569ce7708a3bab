// The feed's tagged sections: whatever the text, every section is a piece of it, the release date
// lies in the years dates are kept for, and the offered version is judged without failing.

#include "FuzzInput.h"

#include "update/FeedDecoder.h"
#include "update/ProgramVersion.h"

namespace {

void Check(const QString& text)
{
    const FeedContent feed = FeedDecoder::ReadSections(text);
    for (const QString* section : {&feed.Init, &feed.Notes, &feed.WelcomeText})
        FuzzInput::Require(section->isEmpty() || text.contains(*section), "a section is a piece of the text");
    FuzzInput::Require(feed.DownloadLink.isEmpty() || text.contains(feed.DownloadLink), "the link is a piece of the text");
    FuzzInput::Require(!feed.ReleaseDate.isValid() || (feed.ReleaseDate.year() >= 100 && feed.ReleaseDate.year() <= 9999),
                       "a release date lies in the years dates are kept for");
    JudgeOfferedVersion(feed.OfferedVersion, ProgramVersion{1, 0, 0}, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check(FuzzInput::AsUtf8(data, size));
    Check(FuzzInput::AsLatin1(data, size));
    return 0;
}
