/*
 * Builds a group row's caption from its prefix, its device count and its unpingable count.
 */
#include "browser/GroupCaptions.h"

namespace GroupCaptions {

QString GroupCaption(const QString& prefix, std::int32_t devices, std::int32_t unpingable)
{
    // For example, prefix P with 3 devices and 2 unpingable gives "Px (3 devices, 2 unpingable)".
    // With 1 device and 0 unpingable it gives "Px (1 device)".
    QString caption = prefix + QStringLiteral("x (") + QString::number(devices) + QStringLiteral(" device");
    if (devices != 1)
        caption += u's';
    if (unpingable != 0)
        caption += QStringLiteral(", ") + QString::number(unpingable) + QStringLiteral(" unpingable");
    caption += u')';
    return caption;
}

} // namespace GroupCaptions
