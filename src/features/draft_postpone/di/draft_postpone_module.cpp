/*
 * Describes the feature as a named module whose session hook registers the draft repository
 * factory.
 */
#include "features/draft_postpone/di/draft_postpone_module.h"

#include "features/draft_postpone/di/draft_postpone_registration.h"

namespace marvo {

Module draftPostponeModule() {
    Module module{.name = QStringLiteral("draft postpone")};
    module.session = registerDraftPostpone;
    return module;
}

}  // namespace marvo
