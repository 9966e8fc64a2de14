#pragma once

#include <functional>

namespace marvo {

// Work a database job does once its answer is on its way: the worker posts the job's answer (its
// caller goes on at once) and then runs `work`, on the same connection and thread, before its next
// job. For work the answer does not depend on, such as the commit of rows a read derived from the
// store and read back in the same transaction (what it read was right whatever the commit does; a
// commit that fails leaves them to be derived again). A failure of `work` is logged. Outside a
// database job (a connection driven by hand) it runs at once.
void afterTheAnswer(std::function<void()> work);

}  // namespace marvo
