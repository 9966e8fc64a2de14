/*
 * Runs the setup wizard as a chain of states: start reads the stored configurations, edits change
 * a copy of the state and emit it, and submit checks, saves and activates. Stored values are
 * merged in without replacing typed ones, both when shops are chosen and when a submit has to
 * repeat a failed read. Moving forward from the integrations step and submitting share the same
 * check of the rows. The configuredKnown flag ties start and submit together: nothing is written
 * until one read has succeeded.
 */
#include "features/integrations/presentation/marvo_pay_onboarding_bloc.h"

#include <algorithm>

#include "core/network/errors/answer_lost.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "features/integrations/presentation/applications_bloc.h"

namespace marvo {

namespace {

const QString owner = QStringLiteral("MarvoPayOnboardingBloc");

void clearError(MarvoPayOnboardingState& s) { s.errorMessage.reset(); }

QString firstNonBlank(const std::vector<MarvoPayShopConfigEntity>& configs,
                      QString MarvoPayShopConfigEntity::*field) {
    // Blank values are skipped, but the one found is returned untrimmed: from " " and "A1 " comes
    // "A1 ". With none found the result is empty.
    for (const auto& c : configs)
        if (!(c.*field).trimmed().isEmpty()) return c.*field;
    return {};
}

// Fills what the read brought into the state: the stored configurations and the fiscal codes
// the wizard has not been given yet.
void applyRead(MarvoPayOnboardingState& s, std::vector<MarvoPayShopConfigEntity> read) {
    // Has to be stored first, because the two lookups below search s.configured and no longer the
    // moved argument.
    s.configured = std::move(read);
    s.configuredKnown = true;
    // Only an empty code is filled, so a code typed before a late read survives it.
    if (s.defaultIkpu.isEmpty()) s.defaultIkpu = firstNonBlank(s.configured, &MarvoPayShopConfigEntity::defaultIkpu);
    if (s.defaultPackageCode.isEmpty())
        s.defaultPackageCode = firstNonBlank(s.configured, &MarvoPayShopConfigEntity::defaultPackageCode);
}

// The pointer leads into the given vector and is valid only until that vector is changed, moved
// from or destroyed; null means nothing is stored for the shop.
const MarvoPayShopConfigEntity* storedFor(const std::vector<MarvoPayShopConfigEntity>& configs, const QString& id) {
    for (const auto& c : configs)
        if (c.shopId == id) return &c;
    return nullptr;
}

// Both writes in one run that nobody cancels: the wizard may close while it goes on.
QCoro::Task<> saveAndActivate(std::shared_ptr<MarvoPayOnboardingRepository> onboarding,
                              std::shared_ptr<ApplicationsRepository> applications,
                              std::vector<MarvoPayShopConfigEntity> list, QString applicationId) {
    // The parameters are taken by value, so the coroutine frame holds its own shares of both
    // repositories and needs nothing from the bloc while it is suspended.
    auto saving = onboarding->saveMarvoPayOnboarding(std::move(list));
    co_await std::move(saving);
    // Reached only when the save did not throw, so the application is never activated after a
    // failed save.
    auto activating = applications->activate(std::move(applicationId));
    co_await std::move(activating);
}

}  // namespace

std::vector<MarvoPayOnboardingStep> MarvoPayOnboardingState::steps() const {
    // The list depends on the rows: the fiscal step comes with the first Payme key and goes with
    // the last. Ask for it anew after an edit instead of keeping a copy.
    if (hasAnyPaymeKey())
        return {MarvoPayOnboardingStep::shops, MarvoPayOnboardingStep::integrations, MarvoPayOnboardingStep::fiscalization};
    return {MarvoPayOnboardingStep::shops, MarvoPayOnboardingStep::integrations};
}

QString toString(const MarvoPayOnboardingState& s) {
    QStringList rows;
    for (const auto& r : s.rows) rows << toString(r);
    QStringList configured;
    for (const auto& c : s.configured) configured << toString(c);
    return QStringLiteral("MarvoPayOnboardingState(step: %1, rows: [%2], configured: [%3], loading: %4, "
                          "submitting: %5, submitted: %6, defaultIkpu: %7, defaultPackageCode: %8, errorMessage: %9)")
        .arg(static_cast<int>(s.step))
        .arg(rows.join(QStringLiteral(", ")), configured.join(QStringLiteral(", ")))
        .arg(s.loading)
        .arg(s.submitting)
        .arg(s.submitted)
        .arg(s.defaultIkpu, s.defaultPackageCode, s.errorMessage.value_or(QString()));
}

MarvoPayOnboardingBloc::MarvoPayOnboardingBloc(QString applicationId,
                                               std::shared_ptr<MarvoPayOnboardingRepository> onboarding,
                                               std::shared_ptr<ApplicationsRepository> applications,
                                               std::vector<ShopEntity> shops)
    : Bloc([&shops] {
          // The base is constructed before the members, so the first state is put together in a
          // lambda called on the spot, which moves the shops out of the parameter.
          MarvoPayOnboardingState s;
          s.shops = std::move(shops);
          return s;
      }()),
      _applicationId(std::move(applicationId)),
      _onboarding(std::move(onboarding)),
      _applications(std::move(applications)) {
    on<MarvoPayOnboardingStartedEvent>([this](MarvoPayOnboardingStartedEvent, Emit emit) { return onStarted(std::move(emit)); });
    on<MarvoPayOnboardingSubmitEvent>([this](MarvoPayOnboardingSubmitEvent, Emit emit) { return onSubmit(std::move(emit)); });
    on<MarvoPayOnboardingShopsSelectedEvent>([](MarvoPayOnboardingShopsSelectedEvent e, Emit emit) -> QCoro::Task<> {
        onShopsSelected(std::move(e.shopIds), emit);
        co_return;
    });
    on<MarvoPayOnboardingIdChangedEvent>([](MarvoPayOnboardingIdChangedEvent e, Emit emit) -> QCoro::Task<> {
        MarvoPayOnboardingState next = edit(emit);
        for (auto& row : next.rows) {
            // An id without a row changes no value, but the state is still emitted with its
            // message cleared.
            if (row.shopId != e.shopId) continue;
            row.set(e.field, e.value);
            // Drops the marks of the whole row, not just of the typed field; they are worked out
            // again at the next check.
            row.invalidFields.clear();
        }
        emit(std::move(next));
        co_return;
    });
    on<MarvoPayOnboardingApplyToAllEvent>([](MarvoPayOnboardingApplyToAllEvent e, Emit emit) -> QCoro::Task<> {
        MarvoPayOnboardingState next = edit(emit);
        for (auto& row : next.rows) {
            // Overwrites the field in every row, including values typed for a single shop.
            row.set(e.field, e.value);
            row.invalidFields.clear();
        }
        emit(std::move(next));
        co_return;
    });
    on<MarvoPayOnboardingFiscalChangedEvent>([](MarvoPayOnboardingFiscalChangedEvent e, Emit emit) -> QCoro::Task<> {
        MarvoPayOnboardingState next = edit(emit);
        (e.field == MarvoPayFiscalField::ikpu ? next.defaultIkpu : next.defaultPackageCode) = e.value;
        // Recorded even when the new value is empty, so the save is told about a code that was
        // cleared as well as one that was typed.
        next.editedFiscalFields.insert(e.field);
        emit(std::move(next));
        co_return;
    });
    on<MarvoPayOnboardingStepSelectedEvent>([this](MarvoPayOnboardingStepSelectedEvent e, Emit emit) -> QCoro::Task<> {
        goToStep(e.step, emit);
        co_return;
    });
    on<MarvoPayOnboardingNextEvent>([this](MarvoPayOnboardingNextEvent, Emit emit) -> QCoro::Task<> {
        const auto steps = emit.state().steps();
        const auto at = std::find(steps.begin(), steps.end(), emit.state().step);
        // On the last step at + 1 is the end and nothing happens. Otherwise the move goes through
        // goToStep(), so this event passes the same checks as a chosen step.
        if (at != steps.end() && at + 1 != steps.end()) goToStep(*(at + 1), emit);
        co_return;
    });
}

void MarvoPayOnboardingBloc::onShopsSelected(std::vector<QString> shopIds, const Emit& emit) {
    MarvoPayOnboardingState next = edit(emit);
    // Built aside because next.rows still holds the old choice, which the loop searches for typed
    // values. The new order is that of shopIds.
    std::vector<MarvoPayOnboardingRow> rows;
    for (const QString& id : shopIds) {
        const auto current = std::find_if(next.rows.begin(), next.rows.end(), [&](const auto& r) { return r.shopId == id; });
        const auto shop = std::find_if(next.shops.begin(), next.shops.end(),
                                       [&](const ShopEntity& s) { return s.id.value_or(QString()) == id; });
        // A shop chosen before (one the service knows but the shop list lacks) may stay.
        if (shop == next.shops.end() && current == next.rows.end()) {
            // One unknown id refuses the whole choice: the rows built so far are dropped and the
            // current ones stay, with only the message changed.
            MarvoPayOnboardingState refused = emit.state();
            refused.errorMessage = QStringLiteral("APPLICATIONS_MARVO_PAY_SHOP_NOT_FOUND");
            emit(std::move(refused));
            return;
        }
        MarvoPayOnboardingRow row;
        row.shopId = id;
        // A shop kept from before but absent from the shop list gets an empty name.
        row.shopName = shop != next.shops.end() ? shop->name.value_or(QString()) : QString();
        // Values in the current row win over stored ones. A shop that was dropped and is chosen
        // again has no current row, so it starts from what is stored and its earlier typing is
        // gone.
        if (current != next.rows.end()) {
            row.clickUzumId = current->clickUzumId;
            row.paymeId = current->paymeId;
            row.paymeSecret = current->paymeSecret;
        } else if (const auto* stored = storedFor(next.configured, id)) {
            row.clickUzumId = stored->multicardStoreId;
            row.paymeId = stored->paymegoCashboxId;
            row.paymeSecret = stored->paymegoSecret;
        }
        rows.push_back(std::move(row));
    }
    next.rows = std::move(rows);
    emit(std::move(next));
}

MarvoPayOnboardingState MarvoPayOnboardingBloc::edit(const Emit& emit) {
    MarvoPayOnboardingState next = emit.state();
    next.errorMessage.reset();
    return next;
}

QCoro::Task<> MarvoPayOnboardingBloc::onStarted(Emit emit) {
    _onboarding->invalidateShops();
    auto reading = emit.track(
        trackSteps(&MarvoPayOnboardingState::loading).startingWith(clearError), _onboarding->getMarvoPayShops(),
        [](MarvoPayOnboardingState& s, std::vector<MarvoPayShopConfigEntity> read) {
            // Comes before applyRead(), which moves the read configurations away. The rows are
            // replaced as a whole here, unlike in readConfigured().
            s.rows = connectedRows(read, s.shops);
            applyRead(s, std::move(read));
        },
        [](MarvoPayOnboardingState& s, const std::exception_ptr& error) {
            // configuredKnown stays false after a failure, which makes a later submit read again
            // before it writes.
            CrashReporter::captureException(error, owner);
            s.errorMessage = QStringLiteral("APPLICATIONS_MARVO_PAY_LOAD_FAILED");
        },
        owner + QStringLiteral(" error"));
    co_await std::move(reading);
}

void MarvoPayOnboardingBloc::goToStep(MarvoPayOnboardingStep target, const Emit& emit) {
    const MarvoPayOnboardingState& now = emit.state();
    const auto steps = now.steps();
    const auto to = std::find(steps.begin(), steps.end(), target);
    const auto from = std::find(steps.begin(), steps.end(), now.step);
    // A step outside the present list is ignored without a new state: with no Payme key, choosing
    // fiscalization does nothing.
    if (to == steps.end() || to == from) return;
    MarvoPayOnboardingState next = edit(emit);
    // Going back is never checked. If the current step has dropped out of the list, from is the
    // end, so any listed target counts as going back.
    if (to < from) {
        next.step = target;
    } else if (now.step == MarvoPayOnboardingStep::shops && now.rows.empty()) {
        next.errorMessage = QStringLiteral("APPLICATIONS_MARVO_PAY_SELECT_SHOPS");
    } else if (now.step != MarvoPayOnboardingStep::integrations) {
        next.step = target;
    } else {
        bool invalid = false;
        // Goes through all rows without stopping at the first bad one, so every wrong field is
        // marked at once. The marks are emitted whether or not the step changes.
        for (auto& row : next.rows) {
            row.invalidFields = invalidFieldsOf(row);
            invalid = invalid || !row.invalidFields.isEmpty();
        }
        if (invalid)
            next.errorMessage = QStringLiteral("APPLICATIONS_MARVO_PAY_ID_INVALID");
        else
            next.step = target;
    }
    emit(std::move(next));
}

// Without the stored configurations the write would erase stored ids and codes and leave shops on
// that were dropped: they are read first. Answers whether they were.
QCoro::Task<bool> MarvoPayOnboardingBloc::readConfigured(Emit emit) {
    _onboarding->invalidateShops();
    // Runs under the submitting flag instead of loading, since it is the first part of a submit.
    auto rereading = emit.track(
        trackSteps(&MarvoPayOnboardingState::submitting).startingWith(clearError), _onboarding->getMarvoPayShops(),
        [](MarvoPayOnboardingState& s, std::vector<MarvoPayShopConfigEntity> read) {
            // What was not typed for a shop keeps what is stored for it.
            for (auto& row : s.rows) {
                if (const auto* stored = storedFor(read, row.shopId)) {
                    // Filled field by field: with "77" typed over a stored "12" and no secret
                    // typed, the row keeps "77" and takes the stored secret.
                    if (row.clickUzumId.isEmpty()) row.clickUzumId = stored->multicardStoreId;
                    if (row.paymeId.isEmpty()) row.paymeId = stored->paymegoCashboxId;
                    if (row.paymeSecret.isEmpty()) row.paymeSecret = stored->paymegoSecret;
                }
            }
            // Has to follow the loop, because stored points into read and this call moves it away.
            applyRead(s, std::move(read));
        },
        [](MarvoPayOnboardingState& s, const std::exception_ptr& error) {
            CrashReporter::captureException(error, owner);
            s.errorMessage = QStringLiteral("APPLICATIONS_MARVO_PAY_LOAD_FAILED");
        },
        owner + QStringLiteral(" error"));
    const bool read = co_await std::move(rereading);
    co_return read;
}

QCoro::Task<> MarvoPayOnboardingBloc::onSubmit(Emit emit) {
    // A second submit during a running one is dropped, so the two writes are not started twice.
    if (emit.state().submitting) co_return;
    if (!emit.state().configuredKnown) {
        auto reading = readConfigured(emit);
        const bool read = co_await std::move(reading);
        // The failure handler has already set the message, so the submit just ends with nothing
        // written.
        if (!read) co_return;
    }
    // Copied only after the read above, which may have filled empty ids; an earlier copy would
    // check and save the rows without them.
    MarvoPayOnboardingState checked = edit(emit);
    bool invalid = false;
    for (auto& row : checked.rows) {
        // Checked again although goToStep() does so, because a submit need not follow a step
        // change and the read may have brought in values nobody has checked.
        row.invalidFields = invalidFieldsOf(row);
        invalid = invalid || !row.invalidFields.isEmpty();
    }
    if (invalid) {
        checked.errorMessage = QStringLiteral("APPLICATIONS_MARVO_PAY_ID_INVALID");
        emit(std::move(checked));
        co_return;
    }
    // Built from the checked copy, whose rows are also put back into the state below, so what is
    // shown matches what is sent.
    const auto list = onboardingSaveList(
        {checked.rows, checked.configured, checked.defaultIkpu, checked.defaultPackageCode, checked.editedFiscalFields});
    auto writing = emit.track(
        trackSteps(&MarvoPayOnboardingState::submitting).startingWith([rows = checked.rows](MarvoPayOnboardingState& s) {
            clearError(s);
            s.rows = rows;  // as checked
        }),
        saveAndActivate(_onboarding, _applications, list, _applicationId),
        [](MarvoPayOnboardingState& s) { s.submitted = true; },
        [](MarvoPayOnboardingState& s, const std::exception_ptr& error) {
            CrashReporter::captureException(error, owner);
            // A lost answer that was looked into says what the look found.
            const QString settled = settledMessageKey(error);
            // A failed activation after a successful save ends here too, so the message does not
            // say which write failed. The next submit runs both again.
            s.errorMessage = settled.isEmpty() ? QStringLiteral("APPLICATIONS_MARVO_PAY_SUBMIT_FAILED") : settled;
        },
        owner + QStringLiteral(" error"));
    const bool written = co_await std::move(writing);
    // Sent only when both writes succeeded; by then the state already says submitted.
    if (written) emit.effect(MarvoPayInstalled{});
}

}  // namespace marvo
