#pragma once

#include <QString>

#include <vector>

#include "core/presentation/page.h"
#include "features/sales_history/domain/sales_history_entities.h"

class QLabel;

namespace marvo::sales_history {

struct SalesStatsSlice {
    SalesStatsEntity stats;
    QString currency;
    bool operator==(const SalesStatsSlice&) const = default;
};

// One figure of a statistics tile: a label and its value.
struct StatisticsChild {
    QString title;
    QString value;
    bool operator==(const StatisticsChild&) const = default;
};
// A statistics tile: a title, the main figure with its unit, and the figures under it.
struct Statistics {
    QString title;
    QString value;
    std::vector<StatisticsChild> children;
    bool operator==(const Statistics&) const = default;
};

// The two tiles of the sales history: every transaction by delivery state, and what the
// successful ones sold and took back.
[[nodiscard]] std::vector<Statistics> statisticsOf(const SalesStatsEntity& stats, const QString& currency);

class SalesStatsSection final : public Section<SalesStatsSlice> {
public:
    explicit SalesStatsSection(QWidget* parent = nullptr);

protected:
    void render(const SalesStatsSlice& slice) override;

private:
    struct Tile {
        QLabel* title = nullptr;
        QLabel* value = nullptr;
        std::vector<std::pair<QLabel*, QLabel*>> children;
    };
    [[nodiscard]] QWidget* tile(Tile& into, int children);
    Tile _tiles[2];
};

}  // namespace marvo::sales_history
