#pragma once

#include <QString>

namespace marvo {

// Which products the catalogue shows by their delivery to the back office: `synced` delivered,
// `notSynced` still on the way (sending or held back), `syncError` refused (failed, or held by a
// conflict). A product that was never queued is none of them.
enum class CatalogSyncStatus { synced, notSynced, syncError };

// "CatalogSyncStatus.synced", ...
[[nodiscard]] inline QString toText(CatalogSyncStatus status) {
    switch (status) {
        case CatalogSyncStatus::synced: return QStringLiteral("CatalogSyncStatus.synced");
        case CatalogSyncStatus::notSynced: return QStringLiteral("CatalogSyncStatus.notSynced");
        case CatalogSyncStatus::syncError: break;
    }
    return QStringLiteral("CatalogSyncStatus.syncError");
}

}  // namespace marvo
