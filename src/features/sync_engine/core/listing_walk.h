#pragma once

#include <QSet>
#include <QString>

#include <vector>

namespace marvo {

// Reads a listing the back office hands out a page at a time, where only the whole of it answers
// the question asked of it (is this id there? which ids are gone?). The listing ends at a page without rows: neither a
// page shorter than asked nor the count the server gives ends it, for a server may page by fewer
// rows than it was asked for or count something else, and the rows after would go unread. A page
// that brings back a row of an earlier page means the listing moved while it was read (or the
// server does not page): what was read need not be the whole listing then. At most `maxPages`
// pages are read.
class ListingWalk {
public:
    enum class Next { nextPage, complete, incomplete };
    // Why a walk ended incomplete.
    enum class Stop { none, repeated, pageLimit };

    explicit ListingWalk(int maxPages) : _maxPages(maxPages) {}

    // Takes the ids of the next page, in page order (an empty text for a row without one), and
    // says what comes next.
    Next takePage(const std::vector<QString>& ids);

    [[nodiscard]] int pagesRead() const { return _pages; }
    [[nodiscard]] const QSet<QString>& seen() const { return _seen; }
    [[nodiscard]] qsizetype idsSeen() const { return _seen.size(); }
    [[nodiscard]] Stop stop() const { return _stop; }

private:
    QSet<QString> _seen;
    int _maxPages;
    int _pages = 0;
    Stop _stop = Stop::none;
};

}  // namespace marvo
