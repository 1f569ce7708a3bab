/*
 * Makes a random UUID through Qt and returns it as lower-case text only when it is well formed.
 */
#include "core/modGenUUID.h"

#include <QUuid>

namespace modGenUUID {

bool NewUUID(QString& out)
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return false;
    const QString text = uuid.toString(QUuid::WithoutBraces).toLower();
    if (text.size() != 36)
        return false;
    out = text;
    return true;
}

} // namespace modGenUUID
