/*
 * Checks that JSON text decoded through Isolates::getJson yields its object or, on failure, an
 * empty object with one logged error.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"
#include "support/run_sync.h"

#include "core/services/logging/log.h"
#include "core/utils/functions/isolates.h"

using namespace marvo;

namespace {
// Counts over the whole log history, which earlier tests may have filled.
int errorsLogged(const QString& message) {
    int n = 0;
    for (const auto& e : Log::viewer().history())
        if (e.level == LogLevel::error && e.message == message) ++n;
    return n;
}
}  // namespace

TEST(Isolates, decodesObjectsOnTheWorker) {
    Log::init();
    const auto json = test::runSync(Isolates::getJson(QStringLiteral(R"({"b":1,"a":[2.5]})")));
    EXPECT_EQ(json.dump(), R"({"b":1,"a":[2.5]})") << "key order and number kinds are kept";

    // Failures show as growth from this point: an array and broken JSON add one error each, an
    // absent text none.
    const int before = errorsLogged("Error");
    EXPECT_EQ(test::runSync(Isolates::getJson(QStringLiteral("[1,2]"))), nlohmann::ordered_json::object());
    EXPECT_EQ(test::runSync(Isolates::getJson(QStringLiteral("{oops"))), nlohmann::ordered_json::object());
    EXPECT_EQ(errorsLogged("Error"), before + 2);
    EXPECT_EQ(test::runSync(Isolates::getJson(std::nullopt)), nlohmann::ordered_json::object());
    EXPECT_EQ(errorsLogged("Error"), before + 2) << "an absent text is no failure";
}
