// Node-status answers come from any host that answers on UDP 137. Whatever the bytes, the reader
// gives either nothing or names that are bounded and printable, a unit id in its fixed form, and
// only for a response to our own question.

#include "FuzzInput.h"

#include "scanner/DeviceFacts.h"
#include "scanner/NetBiosProbe.h"

#include <QByteArray>

namespace {

bool Printable(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::uint16_t id = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
    const auto status = NetBiosProbe::ReadNodeStatus(bytes, id);
    FuzzInput::Require(!NetBiosProbe::ReadNodeStatus(bytes, static_cast<std::uint16_t>(id + 1)),
                       "only an answer to our own question is read");
    if (!status)
        return 0;
    FuzzInput::Require(!status->Name.isEmpty() || !status->Group.isEmpty(), "a status names a computer or a group");
    for (const QString* text : {&status->Name, &status->Group, &status->User}) {
        FuzzInput::Require(text->size() <= 15, "a NetBIOS name has at most 15 characters");
        FuzzInput::Require(Printable(*text), "names are printable");
    }
    FuzzInput::Require(status->UnitId.isEmpty() || status->UnitId.size() == 17, "a unit id in its fixed form");
    DeviceFacts facts;
    NetBiosProbe::Fill(*status, facts);
    FuzzInput::Require(facts.Mac.isEmpty() || facts.Mac.size() == 17, "the facts take a whole address or none");
    return 0;
}
