#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

namespace marvo {

class MarvoSqliteDatabase;

// Opens "marvo.sqlite" in the documents folder as the root scope needs it: an unusable file is
// moved aside only in the legacy distribution, left untouched (and the error raised) otherwise.
QCoro::Task<std::unique_ptr<MarvoSqliteDatabase>> openAppDatabase();

}  // namespace marvo
