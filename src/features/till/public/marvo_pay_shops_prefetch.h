#pragma once

#include <qcoro/qcorotask.h>

namespace marvo {

// The payment service's shops, read once when a sale page opens so that the payment screen finds
// them ready (payment keeps what it read).
class MarvoPayShopsPrefetch {
public:
    virtual ~MarvoPayShopsPrefetch() = default;
    // Reads the shops and answers how many there are; fails as the read fails.
    virtual QCoro::Task<qint64> prefetch() = 0;
};

}  // namespace marvo
