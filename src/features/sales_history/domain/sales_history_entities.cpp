/*
 * Turns a tab's position on the screen into its query key, so the array must keep the tab order.
 */
#include "features/sales_history/domain/sales_history_entities.h"

namespace marvo::sales_history {

std::optional<QString> tabKeyOf(int index) {
    static const char* const keys[] = {tabAll, tabOffline, tabDeleted, tabSuccess, tabProcess, tabFail};
    if (index < 0 || index >= int(std::size(keys))) return std::nullopt;
    return QString::fromLatin1(keys[index]);
}

}  // namespace marvo::sales_history
