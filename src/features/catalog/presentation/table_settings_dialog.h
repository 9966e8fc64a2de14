#pragma once

#include <QWidget>

#include <vector>

#include "features/catalog/domain/catalog_columns.h"

class QCheckBox;

namespace marvo {

// The column choice: one box per column, in the grid's order. The dialog closes with Accepted
// when saved; `options()` is the choice then.
class TableSettingsDialog final : public QWidget {
    Q_OBJECT
public:
    explicit TableSettingsDialog(std::vector<TableSettingOption> options, QWidget* parent = nullptr);
    [[nodiscard]] std::vector<TableSettingOption> options() const;
    [[nodiscard]] QCheckBox* boxOf(CatalogColumnType type) const;

private:
    std::vector<TableSettingOption> _options;
    std::vector<QCheckBox*> _boxes;
};

}  // namespace marvo
