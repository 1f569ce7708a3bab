/*
 * Finds the SSH identification line in the bytes a server has sent so far and splits it into
 * protocol, software and comments. Read walks the lines and hands the first one starting with
 * "SSH-" to ReadIdentification. Bytes that still lack a line end give Incomplete, so the caller
 * can receive more and ask again.
 */
#include "scanner/SshBanner.h"

namespace SshBanner {

namespace {

constexpr QByteArrayView LineStart = "SSH-";

bool IsPrintable(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

Banner WithState(ReadState state)
{
    Banner banner;
    banner.State = state;
    return banner;
}

// The identification line without its line end, or a malformed banner.
Banner ReadIdentification(QByteArrayView line)
{
    for (const char c : line) {
        if (!IsPrintable(c))
            return WithState(ReadState::Malformed);
    }
    // The caller has already checked the "SSH-" prefix. For example, "SSH-2.0-Cisco-1.25 x" splits
    // at the first dash after the prefix into protocol "2.0", then at the first blank into
    // software "Cisco-1.25" and comments "x". A protocolEnd of 0 or -1 means an empty protocol or
    // no dash.
    const QByteArrayView afterStart = line.sliced(LineStart.size());
    const qsizetype protocolEnd = afterStart.indexOf('-');
    if (protocolEnd <= 0)
        return WithState(ReadState::Malformed);
    const QByteArrayView protocol = afterStart.first(protocolEnd);
    if (protocol.contains(' '))
        return WithState(ReadState::Malformed);
    const QByteArrayView rest = afterStart.sliced(protocolEnd + 1);
    const qsizetype blank = rest.indexOf(' ');
    const QByteArrayView software = blank < 0 ? rest : rest.first(blank);
    if (software.isEmpty())
        return WithState(ReadState::Malformed);
    Banner banner;
    banner.State = ReadState::Complete;
    banner.ProtocolVersion = QString::fromLatin1(protocol);
    banner.SoftwareVersion = QString::fromLatin1(software);
    if (blank >= 0)
        banner.Comments = QString::fromLatin1(rest.sliced(blank + 1));
    return banner;
}

} // namespace

Banner Read(QByteArrayView bytes)
{
    qsizetype pos = 0;
    for (int before = 0;; ++before) {
        const QByteArrayView rest = bytes.sliced(pos);
        // Only MaxLineBytes are searched for the line end: a full window without one means the
        // line is too long, while a shorter one means the rest has not arrived yet.
        const qsizetype window = std::min(rest.size(), MaxLineBytes);
        const qsizetype end = rest.first(window).indexOf('\n');
        if (end < 0)
            return WithState(window == MaxLineBytes ? ReadState::Malformed : ReadState::Incomplete);
        QByteArrayView line = rest.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(LineStart)) {
            Banner banner = ReadIdentification(line);
            if (banner.State == ReadState::Complete)
                banner.Length = pos + end + 1;
            return banner;
        }
        // before counts the lines already passed over, so the line after the twentieth other line
        // must be the identification line.
        if (before == MaxLinesBefore)
            return WithState(ReadState::Malformed);
        pos += end + 1;
    }
}

} // namespace SshBanner
