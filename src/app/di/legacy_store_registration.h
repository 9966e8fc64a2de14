#pragma once

#include <qcoro/qcorotask.h>

namespace marvo {

class ServiceLocator;

// The legacy object store of earlier releases: opened on the database worker into the root scope
// (a file this build cannot use is moved aside and reported), and the facade over it and the
// database, built on first use.
QCoro::Task<> registerLegacyStore(ServiceLocator& locator);

}  // namespace marvo
