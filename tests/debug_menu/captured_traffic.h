#pragma once

#include "capture/session_traffic.h"

namespace marvo::test {

// The session's traffic with two back office routes for the inspector to show: a list and a refusal.
struct CapturedTraffic : SessionTraffic {
    CapturedTraffic() {
        server.route("GET", QStringLiteral("/v1/inspector/items"),
                     [](const SeenRequest&) { return FakeReply::json({{"items", {1, 2}}, {"name", "shelf"}}); });
        server.route("GET", QStringLiteral("/v1/inspector/missing"),
                     [](const SeenRequest&) { return FakeReply::json({{"message", "NOT_FOUND"}}, 404); });
    }
};

}  // namespace marvo::test
