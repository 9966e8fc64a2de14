#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace marvo::test {

// A disk whose syncs of a store's write-ahead log wait while held, as a busy disk keeps a synced
// commit waiting: while this lives it is SQLite's default file system (every connection opened
// meanwhile goes through it), forwarding everything to the one before it, and a sync of a file
// whose name ends in `suffix` ("-wal": the store's log, not the kept file's "-kept-wal") waits
// from hold() until release(). One at a time; made before the database it watches, gone after it.
class HeldSyncs {
public:
    explicit HeldSyncs(std::string suffix = "-wal") : _suffix(std::move(suffix)) {
        _real = sqlite3_vfs_find(nullptr);
        _vfs = *_real;
        _vfs.zName = "marvo-held-syncs";
        _vfs.szOsFile = int(sizeof(File)) + _real->szOsFile;
        _vfs.pAppData = this;
        _vfs.xOpen = &HeldSyncs::open;
        _vfs.pNext = nullptr;
        sqlite3_vfs_register(&_vfs, 1);
    }
    ~HeldSyncs() {
        release();
        sqlite3_vfs_unregister(&_vfs);
    }
    HeldSyncs(const HeldSyncs&) = delete;
    HeldSyncs& operator=(const HeldSyncs&) = delete;

    void hold() {
        std::lock_guard lock(_mutex);
        _holding = true;
    }
    void release() {
        std::lock_guard lock(_mutex);
        _holding = false;
        _changed.notify_all();
    }
    // Whether a sync waits now.
    [[nodiscard]] bool waiting() {
        std::lock_guard lock(_mutex);
        return _waiting > 0;
    }

private:
    struct File {
        sqlite3_file base;
        HeldSyncs* owner;
        bool watched;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<HeldSyncs*>(vfs->pAppData);
        File* f = of(file);
        f->owner = self;
        const std::size_t n = name ? std::strlen(name) : 0;
        f->watched = n >= self->_suffix.size() && self->_suffix.compare(0, std::string::npos, name + n - self->_suffix.size()) == 0 &&
                     (n < 9 || std::strncmp(name + n - 9, "-kept-wal", 9) != 0);
        const int rc = self->_real->xOpen(self->_real, name, f->real(), flags, outFlags);
        // (A file the real system did not open has no methods: SQLite closes nothing then.)
        f->base.pMethods = f->real()->pMethods ? &methods : nullptr;
        return rc;
    }

    static int sync(sqlite3_file* file, int flags) {
        File* f = of(file);
        if (f->watched) {
            HeldSyncs* self = f->owner;
            std::unique_lock lock(self->_mutex);
            ++self->_waiting;
            self->_changed.wait(lock, [self] { return !self->_holding; });
            --self->_waiting;
        }
        return f->real()->pMethods->xSync(f->real(), flags);
    }

    static int close(sqlite3_file* f) { return of(f)->real()->pMethods->xClose(of(f)->real()); }
    static int read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return of(f)->real()->pMethods->xRead(of(f)->real(), p, n, at); }
    static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        return of(f)->real()->pMethods->xWrite(of(f)->real(), p, n, at);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) { return of(f)->real()->pMethods->xTruncate(of(f)->real(), size); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) { return of(f)->real()->pMethods->xFileSize(of(f)->real(), size); }
    static int lock(sqlite3_file* f, int level) { return of(f)->real()->pMethods->xLock(of(f)->real(), level); }
    static int unlock(sqlite3_file* f, int level) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), level); }
    static int reserved(sqlite3_file* f, int* out) { return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out); }
    static int control(sqlite3_file* f, int op, void* arg) { return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, arg); }
    static int sectorSize(sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); }
    static int characteristics(sqlite3_file* f) { return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real()); }
    static int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return of(f)->real()->pMethods->xShmMap(of(f)->real(), page, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) { return of(f)->real()->pMethods->xShmLock(of(f)->real(), offset, n, flags); }
    static void shmBarrier(sqlite3_file* f) { of(f)->real()->pMethods->xShmBarrier(of(f)->real()); }
    static int shmUnmap(sqlite3_file* f, int remove) { return of(f)->real()->pMethods->xShmUnmap(of(f)->real(), remove); }
    static int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return of(f)->real()->pMethods->xFetch(of(f)->real(), at, n, out); }
    static int unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return of(f)->real()->pMethods->xUnfetch(of(f)->real(), at, p); }

    static constexpr sqlite3_io_methods methods{3,          &close,    &read,    &write,      &truncate,       &sync,
                                                &fileSize,  &lock,     &unlock,  &reserved,   &control,        &sectorSize,
                                                &characteristics, &shmMap, &shmLock, &shmBarrier, &shmUnmap, &fetch, &unfetch};

    std::string _suffix;
    sqlite3_vfs* _real = nullptr;
    sqlite3_vfs _vfs{};
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _holding = false;
    int _waiting = 0;
};

}  // namespace marvo::test
