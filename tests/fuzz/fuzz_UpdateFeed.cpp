// Replies of the update service: whatever the bytes, decoding ends with a feed or none, inflates to
// no more than the cap, and a feed's download link is one line.

#include "FuzzInput.h"

#include "update/FeedCipher.h"
#include "update/FeedDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const FeedSource source : {FeedSource::Script, FeedSource::StaticFile}) {
        const auto text = FeedDecoder::DecodeReply(reply, source);
        if (!text)
            continue;
        FuzzInput::Require(text->size() <= FeedDecoder::MaxFeedTextBytes, "the text keeps within the cap");
        const FeedContent feed = FeedDecoder::ReadSections(*text);
        FuzzInput::Require(!feed.DownloadLink.contains(u'\n') && !feed.DownloadLink.contains(u'\r'),
                           "the download link is one line");
    }
    // The input taken as an already inflated stream: inflating is bounded too.
    const auto inflated = FeedDecoder::InflateRaw(reply, 4096);
    FuzzInput::Require(!inflated || inflated->size() <= 4096, "inflating keeps within its bound");
    // Enciphering twice under any key gives the bytes back.
    QByteArray twice = reply;
    const QByteArray key = reply.left(12);
    FeedCipher::EncryptionAll(twice, key);
    FeedCipher::EncryptionAll(twice, key);
    FuzzInput::Require(twice == reply, "the cipher is its own inverse");
    return 0;
}
