#pragma once

#include <QWidget>

#include <vector>

#include "features/catalog/domain/catalog_columns.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;

namespace marvo {

class CustomButton;

// The column choice: one line per column in the grid's order (a shop's columns titled by the
// shop), each shown or hidden and moved up or down, a line that selects or clears them all, and
// whether the catalogue is shown by shops. Everything works from the keyboard: Space shows or
// hides the current column, Ctrl+Up and Ctrl+Down move it (the two buttons beside the list do the
// same, and a line can be dragged with the mouse). Save stays disabled while the choice is the one
// the dialog opened with. The columns of a shop not among `shops` (one the user may not see) are
// not offered; they keep their places and selection in the choice. The dialog closes with
// Accepted when saved; `options()` and `showByShops()` are the choice then.
class TableSettingsDialog final : public QWidget {
    Q_OBJECT
public:
    explicit TableSettingsDialog(std::vector<TableSettingOption> options, bool showByShops = false,
                                 const std::vector<CatalogShop>& shops = {}, const CatalogCurrency& currency = {},
                                 QWidget* parent = nullptr);
    // The columns in their present order, each with its present selection.
    [[nodiscard]] std::vector<TableSettingOption> options() const;
    [[nodiscard]] bool showByShops() const;
    // Whether the choice is still the one the dialog opened with (Save is disabled then).
    [[nodiscard]] bool isTheSame() const;

    [[nodiscard]] QListWidget* list() const { return _list; }
    // The line of `column`; none when the dialog has no such column.
    [[nodiscard]] QListWidgetItem* itemOf(const CatalogColumn& column) const;
    [[nodiscard]] QCheckBox* byShopsBox() const { return _byShops; }
    [[nodiscard]] QCheckBox* selectAllBox() const { return _selectAll; }
    [[nodiscard]] CustomButton* saveButton() const { return _save; }

    // Moves the current line past the offered line above (`by` -1) or below (+1); it stays current.
    void moveCurrent(int by);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first offered line after `from` going `by` (-1 up, +1 down); -1 when there is none.
    [[nodiscard]] int offeredRow(int from, int by) const;
    void setAll(bool selected);
    void refresh();

    std::vector<TableSettingOption> _initial;
    bool _initialByShops = false;
    QListWidget* _list = nullptr;
    QCheckBox* _byShops = nullptr;
    QCheckBox* _selectAll = nullptr;
    CustomButton* _up = nullptr;
    CustomButton* _down = nullptr;
    CustomButton* _save = nullptr;
    bool _filling = false;
};

}  // namespace marvo
