#pragma once
// The text of a system error code, for messages that quote an error number.

#include <QString>

namespace FormatErrMsg {

// The system's message for an errno value, as strerror words it ("No such file or directory"),
// without a trailing line break. A code the system has no message for gives
// "Error (<code>) not defined.", e.g. "Error (12029) not defined.".
QString FormatErrMsg(int code);

} // namespace FormatErrMsg
