// The sanitizers' defaults for every sanitized program of the project (the environment's
// ASAN_OPTIONS still overrides them).
//
// intercept_tls_get_addr=0: the leak check at exit scans each thread's memory, the dynamically
// loaded libraries' thread-local blocks among them, whose bounds the runtime learns by watching
// __tls_get_addr. The runtime of this compiler takes a block that happens to start 16 bytes into a
// page for one with the header of a glibc older than 2.25 and reads its bounds from the two words
// before it; since glibc 2.25 there is no such header, so now and then it reads a range such as
// 0xdb27-0x80000ec29, and the check's own thread crashes on it ("Tracer caught signal 11") after
// every test has passed. Those blocks are not scanned then: a pointer kept only in one of them
// would be reported as a leak, which the suppressions would have to name.
extern "C" __attribute__((visibility("default"), used, no_sanitize("address", "undefined")))
const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
