#pragma once

namespace marvo {

// Instance names of the HTTP clients, as tag types (`locator.get<HttpClient, SessionClient>()`).
struct VersionClient {
    static constexpr const char* name = "versionDio";
};
struct PublicClient {
    static constexpr const char* name = "publicDio";
};
struct EposClient {
    static constexpr const char* name = "eposDio";
};
struct SessionClient {
    static constexpr const char* name = "sessionDio";
};

}  // namespace marvo
