// Identification lines come from any host with an open SSH port, a few bytes at a time. Malformed is final;
// a shorter cut of a readable stream is never malformed; a banner reads the same without the
// bytes behind it, and one byte less of it is incomplete. Its parts are printable ASCII.

#include "FuzzInput.h"

#include "scanner/SshBanner.h"

#include <QByteArray>

namespace {

bool IsPrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto banner = SshBanner::Read(bytes);
    if (banner.State == ReadState::Malformed) {
        FuzzInput::Require(SshBanner::Read(bytes + "\r\nSSH-2.0-x\r\n").State == ReadState::Malformed,
                           "malformed is final");
        return 0;
    }
    FuzzInput::Require(SshBanner::Read(bytes.left(bytes.size() / 2)).State != ReadState::Malformed,
                       "a shorter cut of a readable stream is not malformed");
    if (banner.State == ReadState::Incomplete) {
        FuzzInput::Require(banner.Length == 0 && banner.SoftwareVersion.isEmpty(),
                           "nothing is taken before the line ends");
        return 0;
    }
    FuzzInput::Require(banner.Length > 0 && banner.Length <= bytes.size(), "the banner lies in the bytes");
    FuzzInput::Require(bytes[banner.Length - 1] == '\n', "the banner ends with its line");
    FuzzInput::Require(!banner.ProtocolVersion.isEmpty() && !banner.ProtocolVersion.contains(QLatin1Char('-'))
                           && !banner.ProtocolVersion.contains(QLatin1Char(' ')),
                       "a protocol version without dashes or blanks");
    FuzzInput::Require(!banner.SoftwareVersion.isEmpty() && !banner.SoftwareVersion.contains(QLatin1Char(' ')),
                       "a software version without blanks");
    FuzzInput::Require(IsPrintableAscii(banner.ProtocolVersion) && IsPrintableAscii(banner.SoftwareVersion)
                           && IsPrintableAscii(banner.Comments),
                       "printable ASCII only");
    const auto alone = SshBanner::Read(bytes.left(banner.Length));
    FuzzInput::Require(alone.State == ReadState::Complete && alone.Length == banner.Length
                           && alone.SoftwareVersion == banner.SoftwareVersion && alone.Comments == banner.Comments,
                       "the banner reads the same without what follows");
    FuzzInput::Require(SshBanner::Read(bytes.left(banner.Length - 1)).State == ReadState::Incomplete,
                       "one byte less is incomplete");
    return 0;
}
