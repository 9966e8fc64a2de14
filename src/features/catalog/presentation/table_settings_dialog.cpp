#include "features/catalog/presentation/table_settings_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

using layout::stretch;

namespace {
constexpr int maxListHeight = 440;
}  // namespace

TableSettingsDialog::TableSettingsDialog(std::vector<TableSettingOption> options, bool showByShops,
                                         const std::vector<CatalogShop>& shops, const CatalogCurrency& currency,
                                         QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
    setObjectName(QStringLiteral("catalogTableSettings"));
    QGridLayout* grid = nullptr;
    layout::Grid boxes({});
    boxes.spacing(Space::m).into(grid);
    QWidget* list = boxes.widget();
    int at = 0;
    for (const auto& option : _options) {
        auto* box = new TouchCheckBox(CatalogTableModel::titleOf(option.column(), shops, currency));
        box->setObjectName(perShop(option.type) ? QStringLiteral("column_%1_%2").arg(columnTypeName(option.type), option.shopId)
                                                : QStringLiteral("column_%1").arg(columnTypeName(option.type)));
        box->setChecked(option.isSelected);
        grid->addWidget(box, at / 2, at % 2);
        _boxes.push_back(box);
        ++at;
    }
    auto* cancel = button(l10n("CANCEL"), ButtonKind::quiet, [this] { closeDialogOf(this, QDialog::Rejected); });
    auto* save = button(l10n("APPLY"), ButtonKind::primary, [this] { closeDialogOf(this, QDialog::Accepted); });
    save->setObjectName(QStringLiteral("catalogTableSettingsSave"));
    _byShops = new TouchCheckBox(l10n("CATALOG_TABLE_SHOW_BY_SHOPS"));
    _byShops->setObjectName(QStringLiteral("catalogShowByShops"));
    _byShops->setChecked(showByShops);
    // Many shops make a long list: past a height that fits the smaller till window it scrolls.
    QScrollArea* scrolled = layout::scroll(list);
    const QSize whole = list->sizeHint();
    scrolled->setMinimumSize(whole.width() + scrolled->verticalScrollBar()->sizeHint().width(),
                             std::min(whole.height(), maxListHeight));
    layout::Column{
        styledText(l10n("CATALOG_TABLE_SETTINGS_TITLE"), TextStyle::sectionTitle, Tone::strong),
        _byShops,
        layout::Cell{scrolled, 1},
        layout::Row{stretch, cancel, save}.spacing(Space::m),
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
}

std::vector<TableSettingOption> TableSettingsDialog::options() const {
    std::vector<TableSettingOption> out = _options;
    for (std::size_t i = 0; i < out.size(); ++i) out[i].isSelected = _boxes[i]->isChecked();
    return out;
}

bool TableSettingsDialog::showByShops() const { return _byShops->isChecked(); }

QCheckBox* TableSettingsDialog::boxOf(const CatalogColumn& column) const {
    for (std::size_t i = 0; i < _options.size(); ++i)
        if (_options[i].column() == column) return _boxes[i];
    return nullptr;
}

}  // namespace marvo
