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
//
// While it works the helper holds a lock on packages/apply.lock, so a program started meanwhile
// leaves the staged release alone. A failure is recorded in packages/apply-failed.json
// ({"version", "exitCode", "reason"}): the next start of the program then runs the current
// release and drops the staged one instead of handing it to the helper again.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Writes packages/apply-failed.json in one rename, so the program reads the whole record or none.
void recordFailure(const fs::path& installation, const std::string& version, int exitCode, const std::string& reason) {
    std::error_code error;
    const fs::path packages = installation / "packages";
    fs::create_directories(packages, error);
    const fs::path record = packages / "apply-failed.json";
    const fs::path fresh = packages / "apply-failed.json.new";
    const std::string text = "{\"version\":" + jsonText(version) + ",\"exitCode\":" + std::to_string(exitCode) +
                             ",\"reason\":" + jsonText(reason) + "}";
    std::FILE* file = std::fopen(fresh.c_str(), "wb");
    if (!file) {
        say("cannot record the failure in " + record.string() + ": " + std::strerror(errno));
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    std::fclose(file);
    if (!written || !flushed || ::rename(fresh.c_str(), record.c_str()) != 0) {
        say("cannot record the failure in " + record.string());
        fs::remove(fresh, error);
    }
}

// Says why, records it and gives the exit code.
int failed(const fs::path& installation, const std::string& version, int exitCode, const std::string& reason) {
    say(reason);
    recordFailure(installation, version, exitCode, reason);
    return exitCode;
}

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
    if (!fs::is_directory(installation, error)) {
        say("no installation at " + installation.string());
        return 65;
    }
    // Held until the helper ends (the system releases it with the process).
    fs::create_directories(installation / "packages", error);
    const int lock = ::open((installation / "packages" / "apply.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    if (!fs::is_directory(release, error) || !fs::is_regular_file(release / program, error)) {
        return failed(installation, version, 65, "no staged release with the program " + program + " at " + release.string());
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (processAlive(static_cast<pid_t>(pid))) {
        if (std::chrono::steady_clock::now() > deadline) {
            return failed(installation, version, 75, "the program did not exit; the installation is left as it is");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    const fs::path current = installation / "current";
    const fs::path fresh = installation / "current.new";
    fs::remove(fresh, error);
    if (::symlink(("releases/" + version).c_str(), fresh.c_str()) != 0) {
        return failed(installation, version, 74, "cannot create " + fresh.string() + ": " + std::strerror(errno));
    }
    if (::rename(fresh.c_str(), current.c_str()) != 0) {
        const std::string reason = "cannot switch " + current.string() + ": " + std::strerror(errno);
        fs::remove(fresh, error);
        return failed(installation, version, 74, reason);
    }
    for (const char* record : {"ready.json", "applying.json", "apply-failed.json"}) {
        fs::remove(installation / "packages" / record, error);
    }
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
