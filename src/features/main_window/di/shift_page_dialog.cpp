/*
 * Shows the shift page inside a dialog and suspends the caller until that dialog closes. The page
 * reports through a callback, which stores the shift and then closes the dialog; the waiting
 * coroutine resumes and returns what was stored. The close button ends the dialog without storing
 * anything.
 */
#include "features/main_window/di/shift_page_dialog.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/open_cashbox/public/di/shift_page.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

QCoro::Task<std::optional<OpenedShift>> openShiftPage(ServiceLocator& locator, QWidget* over, QString shopId,
                                                      QString cashboxId) {
    // Shared with the page's callback, so the slot lives as long as either side holds it. It stays
    // nullopt until a shift is joined, which is the answer after a plain close.
    auto opened = std::make_shared<std::optional<OpenedShift>>();
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("shiftPageDialog"));
    QPointer<QWidget> weakFrame(frame);
    open_cashbox::OpenCashboxPageParams params;
    params.userShopId = shopId.isEmpty() ? std::nullopt : std::optional<QString>(shopId);
    // "" is no default: the cashier chooses then.
    if (!cashboxId.isEmpty()) params.defaultCashboxId = cashboxId;
    params.onDeviceNameChanged = [](const QString&) {};
    params.onShiftJoined = [opened, weakFrame](QWidget*, std::optional<QString> historyId, std::optional<QString> joinedOn) {
        *opened = OpenedShift{historyId.value_or(QString()), joinedOn.value_or(QString())};
        // Closing comes after storing, because the close resumes the code that reads the slot.
        if (weakFrame) closeDialogOf(weakFrame, 1);
    };
    QWidget* page = nullptr;
    try {
        page = makeShiftPage(locator, std::move(params));
    } catch (...) {
        Log::e(QStringLiteral("The shift page could not be built"), std::current_exception());
        // The frame has no parent yet and no dialog has taken it, so it must be deleted here.
        delete frame;
        if (over) AppFlashBar::show(over->window(), l10n("CASHBOX_SHIFT_PAGE_UNAVAILABLE"), FlashBarType::error);
        co_return std::nullopt;
    }
    // A click beside the page does not close it; its own close button does.
    layout::Column{layout::Row{layout::stretch, dialogCloseButton([weakFrame] {
                                   if (weakFrame) closeDialogOf(weakFrame, 0);
                               })},
                   page}
        .margins(Space::m)
        .attachTo(frame);
    auto shown = showDialogCustom(over, frame, QColor(Qt::transparent), false);
    co_await std::move(shown);
    co_return *opened;
}

}  // namespace marvo
