#pragma once

#include <QString>

#include <exception>

#include "core/network/http/back_office_answer.h"
#include "core/services/logging/log.h"
#include "core/network/errors/answer_lost.h"

namespace marvo {

// Throws AnswerLost when `error`, the failure of a request that changes the back office, may have
// been carried out all the same (answerMayHaveLanded: a dropped connection after sending, a
// time-out, a proxy's or gateway's page instead of the back office's verdict, a 2xx answer that
// does not read). Returns for every other failure, which the caller handles as before.
inline void throwIfAnswerLost(const std::exception_ptr& error, const QString& what) {
    if (!answerMayHaveLanded(error)) return;
    Log::w(what + QStringLiteral(": no verdict came back; the request may have been carried out"), error);
    throw AnswerLost(what.toStdString());
}

}  // namespace marvo
