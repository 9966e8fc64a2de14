#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace marvo::test {

// One row of a keys table in README.md: the keys as written, and what the README says they do.
struct ReadmeKeyRow {
    QString keys;
    QString does;
};

// The rows of the keys table, under README's "## Keys", that follows the line beginning with
// `lead` ("On the sale page", "On the payment screen", "In the quick sale"); empty without one.
std::vector<ReadmeKeyRow> readmeKeyTable(const QString& lead);

// A test of one README row: the row as the test was written to it, and what presses its keys and
// checks they do that.
struct ReadmeKeyCheck {
    const char* keys;
    const char* does;
    std::function<void()> check;
};

// Runs the check of every row of the table after `lead`. A row no check is written to (a key the
// README promises that nothing tests), a row whose words changed since its check was written, and
// a check whose row the README no longer has, each fail.
void runReadmeKeyTable(const QString& lead, const std::vector<ReadmeKeyCheck>& checks);

}  // namespace marvo::test
