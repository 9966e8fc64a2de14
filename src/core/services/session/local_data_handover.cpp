/*
 * Checks before a sign-in whether the local stores hold data of another company, and clears it if
 * nothing unsent would be lost. prepareFor() gathers foreign ids from the settings, the
 * otherCompanies hook and the owner mark in the saved screens. With none found it only updates
 * that mark; otherwise it counts the unsent work, refuses or wipes, puts two settings back and
 * marks the screens. A refusal throws before anything has been changed.
 */
#include "core/services/session/local_data_handover.h"

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/hydrated_storage.h"
#include "core/services/logging/log.h"
#include "core/services/session/local_data_wiper.h"

namespace marvo {

// Takes at most one foreign id from each table, which is enough to show that other data is
// present. If orders holds rows of A, B and C while C signs in, that query yields A or B but not
// both, so the list may name fewer companies than there are. Empty ids are not counted as foreign.
QCoro::Task<QStringList> companiesHeldBesides(MarvoSqliteDatabase& db, QString companyId) {
    auto reading = db.read([companyId](Sql& sql) {
        static const char* const owners[] = {
            "SELECT id FROM company WHERE id <> '' AND id <> ? LIMIT 1",
            "SELECT company_id FROM products WHERE company_id <> '' AND company_id <> ? LIMIT 1",
            "SELECT company_id FROM orders WHERE company_id <> '' AND company_id <> ? LIMIT 1",
            "SELECT company_id FROM customers WHERE company_id <> '' AND company_id <> ? LIMIT 1",
            "SELECT company_id FROM outbound_operations WHERE company_id <> '' AND company_id <> ? LIMIT 1",
        };
        QStringList found;
        for (const char* owner : owners) {
            const std::optional<SqlValue> other = sql.scalar(QString::fromLatin1(owner), {companyId});
            if (!other) continue;
            if (const auto* text = std::get_if<QString>(&*other); text && !found.contains(*text)) found << *text;
        }
        return found;
    });
    co_return co_await reading;
}

QCoro::Task<> LocalDataHandover::prepareFor(QString companyId) {
    QStringList others;
    const QString stored = _p.settings ? _p.settings->companyId() : QString();
    if (!stored.isEmpty() && stored != companyId) others << stored;
    if (_p.otherCompanies) {
        auto reading = _p.otherCompanies(companyId);
        const QStringList held = co_await reading;
        for (const QString& other : held)
            if (!others.contains(other)) others << other;
    }
    HydratedStorage* screens = _p.savedScreens ? _p.savedScreens() : nullptr;
    if (screens) {
        const auto owner = screens->read(QString::fromLatin1(savedScreensCompanyKey));
        if (owner && owner->is_string()) {
            const QString held = QString::fromStdString(owner->get<std::string>());
            if (!held.isEmpty() && held != companyId && !others.contains(held)) others << held;
        }
    }
    if (others.isEmpty()) {
        co_await markSavedScreens(screens, companyId);
        co_return;
    }

    // Stays none when there is no hook or the hook throws, and none is treated like a count above
    // zero: only a known 0 lets the wipe go ahead.
    std::optional<int> unsent;
    if (_p.unsentWork) {
        try {
            auto counting = _p.unsentWork();
            unsent = co_await counting;
        } catch (...) {
            Log::e(QStringLiteral("Sign-in: counting the unsent work failed"), std::current_exception());
        }
    }
    if (!unsent || *unsent > 0) {
        Log::w(QStringLiteral("Sign-in: refused; the data of company ") + others.join(QStringLiteral(", ")) +
               QStringLiteral(" holds ") + (unsent ? QString::number(*unsent) : QStringLiteral("an unknown number of")) +
               QStringLiteral(" unsent operation(s)"));
        throw UnsentWorkOfAnotherCompany(unsent);
    }

    Log::i(QStringLiteral("Sign-in: the data of company ") + others.join(QStringLiteral(", ")) +
           QStringLiteral(" is cleared before company ") + companyId + QStringLiteral(" signs in"));
    // The wipe clears the settings too: the environment and the country chosen in this login stay.
    const QString serverType = _p.settings ? _p.settings->serverType() : QString();
    const QString country = _p.settings ? _p.settings->country() : QString();
    QStringList failed;
    if (_p.wiper) {
        auto wiping = _p.wiper->wipe(OutboundRetentionPolicy::discardEverything);
        failed = co_await wiping;
    }
    // Done even when some steps failed, because the settings may be cleared by now and the throw
    // below would otherwise lose both choices.
    if (_p.settings) {
        if (!serverType.isEmpty()) co_await _p.settings->setServerType(serverType);
        if (!country.isEmpty()) co_await _p.settings->setCountry(country);
    }
    // Thrown before the screens are marked, so a mark that survived the wipe still names the other
    // company at the next attempt.
    if (!failed.isEmpty()) throw AnotherCompanysDataRemains(failed);
    co_await markSavedScreens(screens, companyId);
}

QCoro::Task<> LocalDataHandover::markSavedScreens(HydratedStorage* screens, QString companyId) {
    if (!screens) co_return;
    const auto held = screens->read(QString::fromLatin1(savedScreensCompanyKey));
    // Saves a write when the mark is already right; a missing mark, or one that is not a string,
    // is written anew.
    if (held && held->is_string() && QString::fromStdString(held->get<std::string>()) == companyId) co_return;
    co_await screens->write(QString::fromLatin1(savedScreensCompanyKey), nlohmann::ordered_json(companyId.toStdString()));
}

}  // namespace marvo
