#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace marvo {

class HydratedStorage;
class LocalDataWiper;
class LocalStorage;
class MarvoSqliteDatabase;

// A sign-in to a company would discard unsent work of another company whose data this computer
// holds. `count` is none when the work could not be counted.
class UnsentWorkOfAnotherCompany : public std::runtime_error {
public:
    explicit UnsentWorkOfAnotherCompany(std::optional<int> count)
        : std::runtime_error("another company's unsent work is on this computer"), _count(count) {}
    [[nodiscard]] std::optional<int> count() const { return _count; }

private:
    std::optional<int> _count;
};

// Another company's data could not be cleared before a sign-in; the names are the failed steps.
class AnotherCompanysDataRemains : public std::runtime_error {
public:
    explicit AnotherCompanysDataRemains(QStringList steps)
        : std::runtime_error("another company's data could not be cleared"), _steps(std::move(steps)) {}
    [[nodiscard]] const QStringList& steps() const { return _steps; }

private:
    QStringList _steps;
};

// Before a sign-in stores its session: when this computer holds the data of another company (its
// settings, products, orders, customers, queue, saved screens), that data goes the way a logout takes it, so the
// new company neither sees nor sells the other's rows and its first load is a full one. Unsent
// work is never discarded here: the sign-in is refused with its count, and the other company's
// user can send it or confirm its loss at their logout.
class LocalDataHandover {
public:
    struct Parts {
        // The companies other than the given one whose rows the local database holds.
        std::function<QCoro::Task<QStringList>(QString companyId)> otherCompanies;
        // What a discarding logout would lose; none when unknown.
        std::function<QCoro::Task<std::optional<int>>()> unsentWork;
        std::shared_ptr<LocalDataWiper> wiper;
        // The settings; the login's own choices (server environment, country) outlive the wipe.
        std::shared_ptr<LocalStorage> settings;
        // The saved screens (open cheques, the sale on the screen), which a session the server
        // ended leaves for the next sign-in: they carry the company they belong to. None: no
        // saved screens.
        std::function<HydratedStorage*()> savedScreens;
    };

    explicit LocalDataHandover(Parts parts) : _p(std::move(parts)) {}
    virtual ~LocalDataHandover() = default;

    // Throws UnsentWorkOfAnotherCompany or AnotherCompanysDataRemains; the data of `companyId`
    // itself is never touched.
    virtual QCoro::Task<> prepareFor(QString companyId);

protected:
    LocalDataHandover() = default;

private:
    // Names `companyId` as the company the saved screens belong to from now on.
    static QCoro::Task<> markSavedScreens(HydratedStorage* screens, QString companyId);

    Parts _p;
};

// The saved screens' key naming the company whose session left them.
inline constexpr const char* savedScreensCompanyKey = "savedScreensCompany";

// The companies other than `companyId` that rows of the local database belong to: the stored
// company, products, orders, customers and queued operations.
QCoro::Task<QStringList> companiesHeldBesides(MarvoSqliteDatabase& db, QString companyId);

}  // namespace marvo
