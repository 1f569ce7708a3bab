#include "core/FormatErrMsg.h"

#include <cstring>

namespace FormatErrMsg {

QString FormatErrMsg(int code)
{
    // strerrordesc_np tells a known code from an unknown one (strerror would answer
    // "Unknown error <n>" for the latter) and is safe to call from any thread.
    const char* text = strerrordesc_np(code);
    if (text && *text)
        return QString::fromLocal8Bit(text).trimmed();
    return QStringLiteral("Error (%1) not defined.").arg(code);
}

} // namespace FormatErrMsg
