#include "core/TranspWin.h"

namespace TranspWin {

void UnloadSplash()
{
}

} // namespace TranspWin
