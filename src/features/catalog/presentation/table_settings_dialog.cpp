#include "features/catalog/presentation/table_settings_dialog.h"

#include <QDialog>
#include <QGridLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

using layout::stretch;

TableSettingsDialog::TableSettingsDialog(std::vector<TableSettingOption> options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
    setObjectName(QStringLiteral("catalogTableSettings"));
    QGridLayout* grid = nullptr;
    layout::Grid boxes({});
    boxes.spacing(Space::m).into(grid);
    QWidget* list = boxes.widget();
    int at = 0;
    for (const auto& option : _options) {
        auto* box = new TouchCheckBox(l10n(columnTitleKey(option.type)));
        box->setObjectName(QStringLiteral("column_%1").arg(columnTypeName(option.type)));
        box->setChecked(option.isSelected);
        grid->addWidget(box, at / 2, at % 2);
        _boxes.push_back(box);
        ++at;
    }
    auto* cancel = button(l10n("CANCEL"), ButtonKind::quiet, [this] { closeDialogOf(this, QDialog::Rejected); });
    auto* save = button(l10n("SAVE"), ButtonKind::primary, [this] { closeDialogOf(this, QDialog::Accepted); });
    save->setObjectName(QStringLiteral("catalogTableSettingsSave"));
    layout::Column{
        styledText(l10n("CATALOG_TABLE_SETTINGS"), TextStyle::sectionTitle, Tone::strong),
        list,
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

QCheckBox* TableSettingsDialog::boxOf(CatalogColumnType type) const {
    for (std::size_t i = 0; i < _options.size(); ++i)
        if (_options[i].type == type) return _boxes[i];
    return nullptr;
}

}  // namespace marvo
