// UpdateNix: applies a staged release of MARVO Desktop once the program has exited.
//
//   UpdateNix --root <installation> --version <version> --wait-pid <pid> [--exec <program>]
//             [--timeout-ms <ms>]
//
// The installation holds releases/<version>/ folders and `current`, a symbolic link to the
// running release. The helper waits until process <pid> has ended, points `current` at
// releases/<version> by renaming a fresh link over it (one atomic step: a crash leaves either
// the old or the new release in place, never neither), removes packages/ready.json and starts
// current/<program> in a session of its own. Without the staged folder, or when the program
// does not end in time, nothing changes.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void say(const std::string& text) { std::fprintf(stderr, "UpdateNix: %s\n", text.c_str()); }

bool isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == '+';
        if (!ok) return false;
    }
    return true;
}

bool processAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string version;
    std::string program = "MARVO_2_0_Desktop";
    long long pid = 0;
    long long timeoutMs = 120000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--root") root = value;
        else if (key == "--version") version = value;
        else if (key == "--wait-pid") pid = std::atoll(value.c_str());
        else if (key == "--exec") program = value;
        else if (key == "--timeout-ms") timeoutMs = std::atoll(value.c_str());
        else {
            say("unknown option " + key);
            return 64;
        }
    }
    if (root.empty() || !isPlainName(version) || !isPlainName(program) || pid <= 0) {
        say("usage: UpdateNix --root <dir> --version <version> --wait-pid <pid> [--exec <program>]");
        return 64;
    }
    const fs::path installation(root);
    const fs::path release = installation / "releases" / version;
    std::error_code error;
    if (!fs::is_directory(release, error) || !fs::is_regular_file(release / program, error)) {
        say("no staged release at " + release.string());
        return 65;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (processAlive(static_cast<pid_t>(pid))) {
        if (std::chrono::steady_clock::now() > deadline) {
            say("the program did not exit; the installation is left as it is");
            return 75;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    const fs::path current = installation / "current";
    const fs::path fresh = installation / "current.new";
    fs::remove(fresh, error);
    if (::symlink(("releases/" + version).c_str(), fresh.c_str()) != 0) {
        say("cannot create " + fresh.string() + ": " + std::strerror(errno));
        return 74;
    }
    if (::rename(fresh.c_str(), current.c_str()) != 0) {
        say("cannot switch " + current.string() + ": " + std::strerror(errno));
        fs::remove(fresh, error);
        return 74;
    }
    fs::remove(installation / "packages" / "ready.json", error);
    say("switched to " + version);

    const fs::path executable = current / program;
    const pid_t child = ::fork();
    if (child < 0) {
        say(std::string("cannot start the new release: ") + std::strerror(errno));
        return 71;
    }
    if (child == 0) {
        ::setsid();
        const std::string path = executable.string();
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    return 0;
}
