#include "support/source_tree.h"

// The paths come from the build as definitions of this file alone (tests/CMakeLists.txt): every
// other test file compiles the same in any checkout, so a fresh clone's build finds it in the
// compiler cache.
namespace marvo::test {

QString sourceDir() { return QStringLiteral(MARVO_SOURCE_DIR); }

QString hostExecutable() { return QStringLiteral(MARVO_HOST_EXECUTABLE); }

QString updateHelperExecutable() { return QStringLiteral(MARVO_UPDATE_NIX); }

}  // namespace marvo::test
