/*
 * Shows a running export as a bar, a percentage and a cancel button. It holds no export state: the
 * owner pushes the share in through setProgress, and the button only calls the function it was
 * given.
 */
#include "features/catalog/presentation/catalog_export_progress.h"

#include <QLabel>
#include <QProgressBar>

#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo {

CatalogExportProgress::CatalogExportProgress(std::function<void()> onCancel, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("catalogExportProgress"));
    _bar = new QProgressBar;
    // Tenths of a percent, so the bar moves more finely than the whole percentages beside it.
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(8);
    _bar->setMinimumWidth(360);
    _percent = styledText(QStringLiteral("0%"), TextStyle::bodySmall, Tone::strong);
    _percent->setObjectName(QStringLiteral("catalogExportPercent"));
    auto* cancel = button(l10n("CANCEL"), ButtonKind::secondary, std::move(onCancel));
    cancel->setObjectName(QStringLiteral("catalogExportCancel"));
    layout::Column{
        styledText(l10n("CATALOG_EXPORT_IN_PROGRESS"), TextStyle::sectionTitle, Tone::strong),
        layout::Row{layout::Cell{_bar, 1}, _percent}.spacing(Space::m),
        layout::Row{layout::stretch, cancel}.spacing(Space::none),
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
}

void CatalogExportProgress::setProgress(double share) {
    // A share outside 0 to 1 is drawn as the nearer end. A share of 0.4567 sets the bar to 457 and
    // the text to 46%, while 1.2 gives 1000 and 100%.
    const double clamped = std::clamp(share, 0.0, 1.0);
    _bar->setValue(int(std::lround(clamped * 1000)));
    _percent->setText(QStringLiteral("%1%").arg(std::lround(clamped * 100)));
}

}  // namespace marvo
