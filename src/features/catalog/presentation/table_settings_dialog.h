#pragma once

#include <QWidget>

#include <vector>

#include "features/catalog/domain/catalog_columns.h"

class QCheckBox;

namespace marvo {

// The column choice: one box per column, in the grid's order (a shop's columns titled by the
// shop), and whether the catalogue is shown by shops. The dialog closes with Accepted when saved;
// `options()` and `showByShops()` are the choice then.
class TableSettingsDialog final : public QWidget {
    Q_OBJECT
public:
    explicit TableSettingsDialog(std::vector<TableSettingOption> options, bool showByShops = false,
                                 const std::vector<CatalogShop>& shops = {}, const CatalogCurrency& currency = {},
                                 QWidget* parent = nullptr);
    [[nodiscard]] std::vector<TableSettingOption> options() const;
    [[nodiscard]] bool showByShops() const;
    [[nodiscard]] QCheckBox* boxOf(const CatalogColumn& column) const;
    [[nodiscard]] QCheckBox* byShopsBox() const { return _byShops; }

private:
    std::vector<TableSettingOption> _options;
    std::vector<QCheckBox*> _boxes;
    QCheckBox* _byShops = nullptr;
};

}  // namespace marvo
