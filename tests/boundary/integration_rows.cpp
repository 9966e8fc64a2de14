// The integrations' requests: installing and removing the MarvoPay application.

#include "boundary/lost_answer_row.h"
#include "integrations/integrations_fixture.h"

namespace marvo::test {
namespace integration_rows {

// The applications repository over a real database file and the fake back office, whose catalogue
// follows what it carried out; shop s1 takes MarvoPay payments while the application is installed.
struct IntegrationWorld : IntegrationsFixture {
    int activations = 0;
    int removals = 0;
    QString outcome;

    explicit IntegrationWorld() {
        server.route("POST", activatePath, [this](const SeenRequest&) {
            ++activations;
            setCatalogue({marvoPayEntry(1)});
            return FakeReply::json(Json::object());
        });
        server.route("POST", deactivatePath, [this](const SeenRequest&) {
            ++removals;
            setCatalogue({marvoPayEntry(0)});
            return FakeReply::json(Json::object());
        });
        server.route("PUT", onboardingPath, [this](const SeenRequest& r) {
            setShops(r.json().value("shops", Json::array()));
            return FakeReply::json(Json::object());
        });
    }
    void installed() {
        setCatalogue({marvoPayEntry(1)});
        setShops(Json::array({shopConfig("s1", "active", "mc-77")}));
    }
    void run(QCoro::Task<> step) {
        try {
            runSync(std::move(step));
            outcome = QStringLiteral("done");
        } catch (const std::exception& e) {
            outcome = QStringLiteral("failed: ") + QString::fromUtf8(e.what());
        }
    }
    // The application's state in the catalogue and shop s1's in the payment service.
    [[nodiscard]] QString state() {
        const auto app = runSync(applications.getMarvoPayApplication());
        onboarding.invalidateShops();
        const auto shops = runSync(onboarding.getMarvoPayShops());
        const bool shopOn = !shops.empty() && shops.front().status == MarvoPayShopStatus::active;
        return outcome + QStringLiteral(" / ") + (app && app->isCompanyStatusActive ? "installed" : "not installed") +
               QStringLiteral(" / shop ") + (shops.empty() ? "unset" : shopOn ? "on" : "off");
    }
};

}  // namespace integration_rows

std::vector<LostAnswerRow> integrationRows() {
    using integration_rows::IntegrationWorld;
    return {
        lostAnswerRow<IntegrationWorld>(
            "marvoPayInstallation", [](IntegrationWorld& w) { w.server.dropAnswerNext(activatePath); },
            [](IntegrationWorld& w) { w.run(w.applications.activate(marvoPayApplicationId)); },
            [](IntegrationWorld& w) { return w.activations; }, [](IntegrationWorld& w) { return w.state(); },
            QStringLiteral("done / installed / shop unset")),
        // The removal switches the shops off first; a lost answer of the removal must not switch
        // them back on when the application is gone.
        lostAnswerRow<IntegrationWorld>(
            "marvoPayRemoval",
            [](IntegrationWorld& w) {
                w.installed();
                w.server.dropAnswerNext(deactivatePath);
            },
            [](IntegrationWorld& w) { w.run(w.applications.deactivate(marvoPayApplicationId)); },
            [](IntegrationWorld& w) { return w.removals; }, [](IntegrationWorld& w) { return w.state(); },
            QStringLiteral("done / not installed / shop off")),
    };
}

}  // namespace marvo::test
