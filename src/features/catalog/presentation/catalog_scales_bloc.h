#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "core/async/timer_source.h"
#include "core/presentation/bloc.h"
#include "features/catalog/domain/catalog_repository.h"
#include "features/scales/public/presentation/label_scale_upload.h"

namespace marvo {

// What the label-scale hooks follow of the grid: whether the scales integration is on, whether its
// tab is the one shown, and how many times it was chosen.
struct CatalogScalesTab {
    bool installed = false;
    bool shown = false;
    int choices = 0;
    bool operator==(const CatalogScalesTab&) const = default;
};

// The label scales: the integration is on (and its tab shown), the weighed products at the last
// check, whether they differ from the last upload, and whether the user closed the banner that
// says so.
struct CatalogScalesState {
    bool isScalesIntegrationInstalled = false;
    bool onScalesTab = false;
    int scalableCount = 0;
    bool scalesDataChanged = false;
    bool scalesBannerDismissed = false;
    bool operator==(const CatalogScalesState&) const = default;

    [[nodiscard]] bool scalesUploadShown() const { return isScalesIntegrationInstalled && scalableCount > 0; }
    // The scales tab's badge: the weighed products differ from the last upload (dismissed or not).
    [[nodiscard]] bool scalesChangeMarked() const { return scalesUploadShown() && scalesDataChanged; }
    [[nodiscard]] bool scalesBannerShown() const { return onScalesTab && scalesChangeMarked() && !scalesBannerDismissed; }
};

// More weighed products than the scale was last given: the user is told once per new count.
struct ScalesProductsAdded {};
// The label-scale upload over the catalogue's weighed products.
struct ShowScalesUpload {
    ScalableProductLoader products;
};
using CatalogScalesEffect = std::variant<ScalesProductsAdded, ShowScalesUpload>;

// Whether the weighed products differ from what the label scale was last given.
struct CheckScalesDataChanged {};
struct DismissScalesBanner {};
struct OpenScalesUpload {};

// The catalogue's label-scale hooks: the weighed products are checked against the scale's last
// upload when the integration comes on, each time its tab is chosen, and (with it on) once changes of
// products in the database have been quiet for 800 ms, since a price written alone changes what a
// label shows too. Without `scales` (the last label-scale upload) it checks nothing and offers no
// upload.
class CatalogScalesBloc : public Bloc<CatalogScalesState, CatalogScalesEffect> {
public:
    static constexpr std::chrono::milliseconds changesQuiet{800};

    CatalogScalesBloc(std::shared_ptr<CatalogRepository> repository, std::shared_ptr<ShtrihScalesRepository> scales,
                      TimerSource& timers = TimerSource::instance());
    ~CatalogScalesBloc() override;
    void close() override;

    // Follows the grid's scales tab: `now`, then every change `changes` brings.
    void follow(Stream<CatalogScalesTab> changes, CatalogScalesTab now);

private:
    void _fold(const CatalogScalesTab& tab);
    QCoro::Task<> _onCheckScalesData(Emit emit);

    std::shared_ptr<CatalogRepository> _repository;
    std::shared_ptr<ShtrihScalesRepository> _scales;
    TimerSource& _changeTimers;
    Stream<bool> _changes;
    Subscription _changesSubscription;
    std::unique_ptr<Timer> _changesTimer;
    Stream<CatalogScalesTab> _tab;
    Subscription _tabHeard;
    std::optional<int> _lastScalableCount;  // the weighed products at the previous check
    int _tabChoices = 0;  // the grid's choices of the scales tab heard so far
};

}  // namespace marvo
