/*
 * Scans README.md line by line with three flags (section, lead, table) and compares the rows found
 * with a test's checks. The file is read anew on each call. Rows and checks are matched by their
 * exact key text, first from the README's side and then from the checks'.
 */
#include "support/readme_keys.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/source_tree.h"

namespace marvo::test {

std::vector<ReadmeKeyRow> readmeKeyTable(const QString& lead) {
    QFile readme(sourceDir() + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
    std::vector<ReadmeKeyRow> rows;
    bool inKeys = false, afterLead = false, inTable = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("## "))) {
            // The next "## " heading ends the search, so a lead or table in a later section is not
            // picked up.
            if (inKeys) break;
            inKeys = line == QLatin1String("## Keys");
            continue;
        }
        if (!inKeys) continue;
        if (!afterLead) {
            afterLead = line.startsWith(lead);
            continue;
        }
        if (!line.startsWith(u'|')) {
            if (inTable) break;  // the table ended
            continue;
        }
        inTable = true;
        // Only the outer pipes are cut off: "| F2 | Pay |" becomes " F2 | Pay ", which splits into
        // two cells. The closing pipe may be missing.
        QStringList cells = line.mid(1, line.size() - (line.endsWith(u'|') ? 2 : 1)).split(u'|');
        if (cells.size() != 2) continue;
        const QString keys = cells[0].trimmed(), does = cells[1].trimmed();
        if (keys == QLatin1String("Key") || keys.startsWith(QLatin1String("---"))) continue;  // the heading
        rows.push_back({keys, does});
    }
    return rows;
}

void runReadmeKeyTable(const QString& lead, const std::vector<ReadmeKeyCheck>& checks) {
    const auto rows = readmeKeyTable(lead);
    // Stops here on an empty table, which also covers a README that cannot be opened.
    ASSERT_FALSE(rows.empty()) << "README.md has no keys table after \"" << lead.toStdString() << "\"";
    for (const auto& row : rows) {
        SCOPED_TRACE(("README: | " + row.keys + " | " + row.does + " |").toStdString());
        const ReadmeKeyCheck* written = nullptr;
        // With duplicate keys among the checks the last one wins.
        for (const auto& c : checks)
            if (QString::fromUtf8(c.keys) == row.keys) written = &c;
        if (!written) {
            ADD_FAILURE() << "no test presses these keys";
            continue;
        }
        // A changed description does not stop the row: its check still runs below.
        EXPECT_EQ(QString::fromUtf8(written->does).toStdString(), row.does.toStdString())
            << "the README says something else now: the check tests what it said";
        written->check();
    }
    for (const auto& c : checks) {
        bool listed = false;
        for (const auto& row : rows) listed = listed || row.keys == QString::fromUtf8(c.keys);
        EXPECT_TRUE(listed) << "README no longer lists \"" << c.keys << "\"";
    }
}

}  // namespace marvo::test
