/*
 * Logs that an engine is not there yet, once per distinct name in the life of the process, however
 * many sessions ask.
 */
#include "core/services/session/session_engine.h"

#include <QSet>

#include "core/services/logging/log.h"

namespace marvo {

void logStandInOnce(const QString& what) {
    static QSet<QString> told;
    if (told.contains(what)) return;
    told.insert(what);
    Log::i(what + QStringLiteral(" is not part of this build yet; nothing is started"));
}

}  // namespace marvo
