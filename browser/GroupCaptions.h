#pragma once
// The text a /24 group row shows in its tree cell.

#include <QString>
#include <cstdint>

namespace GroupCaptions {

// "<prefix>x (<n> device[s][, <u> unpingable])", e.g. "10.0.0.x (12 devices, 3 unpingable)". The
// unpingable part is left out when `unpingable` is 0. Every writer of the caption passes the group's
// current unpingable count (DeviceRows::GroupUnpingable), so adding a device never drops it.
QString GroupCaption(const QString& prefix, std::int32_t devices, std::int32_t unpingable);

} // namespace GroupCaptions
