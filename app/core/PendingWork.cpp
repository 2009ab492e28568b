/*
 * Holds the one shared counter and emits idle() only when it drops from one to zero.
 */
#include "core/PendingWork.h"

namespace kestrava {

PendingWork &PendingWork::instance()
{
    static PendingWork pending;
    return pending;
}

void PendingWork::end()
{
    if (m_running > 0 && --m_running == 0)
        emit idle();
}

} // namespace kestrava
