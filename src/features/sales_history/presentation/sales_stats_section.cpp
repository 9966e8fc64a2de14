/*
 * Turns the sales statistics into the texts of two tiles and shows them in labels that are created
 * once. The constructor builds empty labels and keeps pointers to them in _tiles; each render
 * recomputes all texts and writes them into those labels by position. The order and number of
 * figures in statisticsOf therefore have to agree with the label counts the constructor asks for.
 */
#include "features/sales_history/presentation/sales_stats_section.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"

namespace marvo::sales_history {
namespace {

QString count(double n) { return l10nPlural("TRANSACTIONS_PIECES", n, {{QStringLiteral("count"), FormatNumber::formatNumber(n)}}); }

}  // namespace

// Position is the only link between a figure and its label, so a figure added, removed or moved
// here changes what render writes where. The success count is used twice: as a figure under the
// first tile and as the main value of the second.
std::vector<Statistics> statisticsOf(const SalesStatsEntity& s, const QString& currency) {
    // Captures the currency by reference, which holds because the lambda is used only within this
    // call.
    const auto sum = [&](double v) { return FormatNumber::formatWithCurrency(v, currency); };
    Statistics all{l10n("ALL_SALES_STATS_ALL_TRANSACTIONS"), count(double(s.count)),
                   {{l10n("ALL_SALES_STATS_MADE_HERE"), count(double(s.madeHere))},
                    {l10n("ALL_SALES_STATS_MADE_ELSEWHERE"), count(double(s.madeElsewhere))},
                    {l10n("TRANSACTIONS_SYNCED"), count(double(s.success))},
                    {l10n("ALL_SALES_STATS_WAITING"), count(double(s.waiting))},
                    {l10n("ALL_SALES_STATS_SYNC_ERROR"), count(double(s.fail))}}};
    Statistics done{l10n("ALL_SALES_STATS_SUCCESSFUL_TRANSACTIONS"), count(double(s.success)),
                    {{l10n("REPORT_PRODUCTS"), count(s.productCount)},
                     {l10n("ALL_SALES_STATS_SERVICES"), count(s.serviceCount)},
                     {l10n("ALL_SALES_STATS_RETURNS"), count(double(s.returnOrderCount))},
                     {l10n("EXCEL_RETURNS_SUM"), sum(s.returnOrderSum)},
                     {l10n("ALL_SALES_STATS_EXCHANGES"), count(double(s.exchangeOrderCount))},
                     {l10n("ALL_SALES_STATS_EXCHANGES_SUM"), sum(s.exchangeOrderSum)}}};
    return {all, done};
}

SalesStatsSection::SalesStatsSection(QWidget* parent) : Section(parent) {
    // 5 and 6 are the numbers of figures statisticsOf gives the first and the second tile. Change
    // them together: with more labels than figures, render would index past the end of the
    // figures, and with fewer the last figures would not be shown.
    layout::Column{tile(_tiles[0], 5), tile(_tiles[1], 6), layout::stretch}.spacing(Space::l).attachTo(this);
}

// Builds the card and also records its labels in `into`, since render needs them later and the
// returned widget alone doesn't give access to them.
QWidget* SalesStatsSection::tile(Tile& into, int children) {
    into.title = styledText({}, TextStyle::body, Tone::strong);
    into.title->setWordWrap(true);
    into.value = styledText({}, TextStyle::sectionTitle, Tone::primary);
    auto* grid = layout::Column{}.spacing(Space::s).widget();
    for (int i = 0; i < children; ++i) {
        auto* label = styledText({}, TextStyle::caption, Tone::normal);
        label->setWordWrap(true);
        auto* value = styledText({}, TextStyle::bodySmall, Tone::primary);
        into.children.emplace_back(label, value);
        grid->layout()->addWidget(layout::Row{layout::Cell{label, 1}, value}.spacing(Space::s).widget());
    }
    auto* card = layout::Column{into.title, into.value, grid}.margins(Space::l).spacing(Space::s).widget();
    setSurface(card, Surface::card);
    return card;
}

void SalesStatsSection::render(const SalesStatsSlice& slice) {
    const auto tiles = statisticsOf(slice.stats, slice.currency);
    // Two is both the size of _tiles and the number of tiles statisticsOf returns.
    for (std::size_t t = 0; t < 2; ++t) {
        _tiles[t].title->setText(tiles[t].title);
        _tiles[t].value->setText(tiles[t].value);
        // The loop is bounded by the labels, not by the figures, and neither index is checked.
        for (std::size_t c = 0; c < _tiles[t].children.size(); ++c) {
            _tiles[t].children[c].first->setText(tiles[t].children[c].title);
            _tiles[t].children[c].second->setText(tiles[t].children[c].value);
        }
    }
}

}  // namespace marvo::sales_history
