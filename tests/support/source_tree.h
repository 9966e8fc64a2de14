#pragma once

#include <QString>

namespace marvo::test {

// The checkout this test program was built from, without a trailing slash: fixtures and the
// sources some tests read live below it.
QString sourceDir();

// Programs of the same build that some tests start.
QString hostExecutable();
QString updateHelperExecutable();

}  // namespace marvo::test
