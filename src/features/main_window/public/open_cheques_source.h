#pragma once

#include <QStringList>
#include <functional>

namespace marvo {

// Open cheques a till keeps outside the orders table (the quick sale keeps their lines in its saved
// screen state until they are paid or parked): the logout warning counts them. The till that keeps
// such cheques registers one for the session.
struct OpenChequesSource {
    // The order ids of the open cheques that hold lines.
    std::function<QStringList()> withLines;
};

}  // namespace marvo
