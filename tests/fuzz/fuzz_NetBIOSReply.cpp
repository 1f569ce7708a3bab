// Node-status replies come from any host that answers on port 137: a reply is readable exactly
// when its name count and the unit id fit, and reading it never reaches past its end.

#include "FuzzInput.h"

#include "core/NodeStatusQuery.h"
#include "core/RemoteNetBIOS.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input, so reads beyond it are caught.
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto table = RemoteNetBIOS::ParseNodeStatusReply(reply);
    const int count = size > 56 ? data[56] : -1;
    const bool fits = count > 0 && size >= std::size_t(63 + 18 * count);
    FuzzInput::Require(table.has_value() == fits, "readable exactly when the names and unit id fit");
    if (table) {
        FuzzInput::Require(table->RowCount() == count + 1, "one row per name plus the unit id");
        FuzzInput::Require(table->Cell(0, count).size() == 17, "the unit id is a hardware-address text");
        for (int row = 0; row < count; ++row) {
            FuzzInput::Require(table->Cell(0, row).size() <= 15, "names are at most 15 characters");
            FuzzInput::Require(table->Cell(1, row).size() == 2, "suffixes are two hex digits");
        }
    }
    QString computer, mac, group, user;
    const bool named = NodeStatusQuery::ParseNodeStatusNames(reply, computer, mac, group, user);
    FuzzInput::Require(!named || table.has_value(), "a computer name is only taken from a readable reply");
    FuzzInput::Require(table.has_value() || (computer.isEmpty() && mac.isEmpty()), "unreadable replies change nothing");
    return 0;
}
