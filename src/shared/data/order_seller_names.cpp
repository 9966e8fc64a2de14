/*
 * Cuts a display name at its first and last space, so "A B C" gives "A" and "C"; an unset name
 * counts as empty.
 */
#include "shared/data/order_seller_names.h"

namespace marvo {

SellerEntity withNamesFromDisplayName(SellerEntity seller) {
    const QString name = seller.name.value_or(QString());
    if (name.isEmpty()) return seller;
    const qsizetype first = name.indexOf(u' ');
    const qsizetype last = name.lastIndexOf(u' ');
    seller.firstName = first < 0 ? name : name.left(first);
    seller.lastName = last < 0 ? name : name.mid(last + 1);
    return seller;
}

}  // namespace marvo
