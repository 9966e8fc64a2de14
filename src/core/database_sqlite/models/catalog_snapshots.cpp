/*
 * Gives the catalogue snapshots their text form and their hash. Each toString lists the members in
 * declaration order, through a TextForm or, for the product settings, by joining the texts of the
 * rows, and each hash is taken from that text. These lists are written by hand, while the
 * defaulted == takes up a new member by itself, so a new member has to be added here to show in
 * the text and count in the hash.
 */
#include "core/database_sqlite/models/catalog_snapshots.h"

#include <QStringList>

namespace marvo {

namespace {

// Builds "Type(a: 1, b: null)" from name/value pairs.
class TextForm {
public:
    // Leaves the bracket open; done closes it.
    explicit TextForm(const char* type) : _out(QString::fromLatin1(type) + u'(') {}
    template <typename V>
    TextForm& field(const char* name, const V& value) {
        // The separator goes before each field but the first, so the text never ends with one.
        if (!_first) _out += QStringLiteral(", ");
        _first = false;
        _out += QString::fromLatin1(name) + QStringLiteral(": ") + valueText(value);
        return *this;
    }
    // Returns a closed copy and leaves _out as it was. The copy outlives the temporary builder
    // that the chained calls refer to.
    QString done() { return _out + u')'; }

private:
    // Being no template, it wins over the one below for a vector of strings. Items go in without
    // quotes: the one item "a, b" and the two items "a" and "b" both give [a, b], so unequal
    // snapshots can share a text and a hash.
    static QString valueText(const std::vector<QString>& list) {
        return u'[' + QStringList(list.begin(), list.end()).join(QStringLiteral(", ")) + u']';
    }
    template <typename V>
    static QString valueText(const V& value) {
        return memberText(value);
    }
    QString _out;
    bool _first = true;
};

}  // namespace

QString CatalogCategorySnapshot::toString() const {
    return TextForm("CatalogCategorySnapshot")
        .field("id", id)
        .field("name", name)
        .field("parentId", parentId)
        .field("allParentIds", allParentIds)
        .field("productCount", productCount)
        .field("companyId", companyId)
        .field("isOpen", isOpen)
        .field("levelNumber", levelNumber)
        .field("fromParent", fromParent)
        .field("superParentId", superParentId)
        .field("deletedAt", deletedAt)
        .done();
}

QString BrandSnapshot::toString() const {
    return TextForm("BrandSnapshot").field("id", id).field("name", name).field("companyId", companyId).field("logo", logo).done();
}

QString SupplierSnapshot::toString() const {
    return TextForm("SupplierSnapshot")
        .field("id", id)
        .field("externalId", externalId)
        .field("companyId", companyId)
        .field("name", name)
        .field("debtValue", debtValue)
        .field("totalPurchasePrice", totalPurchasePrice)
        .field("totalPaidPurchasePrice", totalPaidPurchasePrice)
        .field("totalPurchaseMeasurementValue", totalPurchaseMeasurementValue)
        .field("phoneNumbers", phoneNumbers)
        .field("balance", balance)
        .done();
}

QString MeasurementUnitSnapshot::toString() const {
    return TextForm("MeasurementUnitSnapshot")
        .field("id", id)
        .field("name", name)
        .field("companyId", companyId)
        .field("shortName", shortName)
        .field("precision", precision)
        .field("isEditable", isEditable)
        .field("isDefault", isDefault)
        .done();
}

QString ProductCharacteristicSnapshot::toString() const {
    return TextForm("ProductCharacteristicSnapshot")
        .field("id", id)
        .field("companyId", companyId)
        .field("name", name)
        .field("systemName", systemName)
        .field("isEditable", isEditable)
        .field("visibleWhenDeleted", visibleWhenDeleted)
        .field("isDeletable", isDeletable)
        .field("isDynamic", isDynamic)
        .field("type", type)
        .field("deletedAt", deletedAt)
        .done();
}

QString ProductSettingsSnapshot::toString() const {
    QStringList rows;
    // Rows keep their list order, so swapping two different discounts changes the text and the
    // hash. An empty list gives "discounts: []".
    for (const auto& d : discounts) rows << toText(d);
    return QStringLiteral("ProductSettingsSnapshot(settings: ") + toText(settings) + QStringLiteral(", discounts: [") +
           rows.join(QStringLiteral(", ")) + QStringLiteral("])");
}

// The text forms name every field, so equal values hash alike.
std::size_t CatalogCategorySnapshot::hash() const { return qHash(toString()); }
// The text is built anew at each call; nothing is cached.
std::size_t BrandSnapshot::hash() const { return qHash(toString()); }
std::size_t SupplierSnapshot::hash() const { return qHash(toString()); }
std::size_t MeasurementUnitSnapshot::hash() const { return qHash(toString()); }
std::size_t ProductCharacteristicSnapshot::hash() const { return qHash(toString()); }
std::size_t ProductSettingsSnapshot::hash() const { return qHash(toString()); }

}  // namespace marvo
