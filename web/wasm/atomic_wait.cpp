// std::atomic's wait and notify for the page's threaded build, on the
// browser's futexes (Atomics.wait and Atomics.notify, through emscripten's
// futex calls). Emscripten's libc++ has them only as a timed backoff that
// sleeps up to half the time waited so far, so that a worker of the step's
// team woken for the next generation could sleep on for milliseconds; these
// definitions take the place of libc++'s (its atomic.cpp is then never
// linked). The single-threaded build keeps libc++'s: nothing waits there.
//
// Each address maps to one of a few sequence counters: notify moves its
// counter on and wakes the waiters of that counter; a wait sleeps while the
// counter is where it was when the waiter last looked at the value
// (libc++'s monitor), so that a notify between that look and the sleep is
// never lost.
#include <atomic>

#if defined(__EMSCRIPTEN_PTHREADS__)

#include <emscripten/threading.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

struct alignas(64) wait_bucket {
    std::atomic<uint32_t> sequence{0};
    std::atomic<int32_t> waiters{0};
};

constexpr uintptr_t BUCKETS = 256;
wait_bucket buckets[BUCKETS];

wait_bucket& bucket_of(void const volatile* address) {
    return buckets[(reinterpret_cast<uintptr_t>(address) >> 3) % BUCKETS];
}

void notify_all_at(void const volatile* address) {
    wait_bucket& bucket = bucket_of(address);
    bucket.sequence.fetch_add(1, std::memory_order_seq_cst);
    if (bucket.waiters.load(std::memory_order_seq_cst) != 0) {
        emscripten_futex_wake(const_cast<uint32_t*>(reinterpret_cast<volatile uint32_t*>(&bucket.sequence)), INT_MAX);
    }
}

int64_t monitor_at(void const volatile* address) {
    return bucket_of(address).sequence.load(std::memory_order_seq_cst);
}

void wait_at(void const volatile* address, int64_t monitor) {
    wait_bucket& bucket = bucket_of(address);
    bucket.waiters.fetch_add(1, std::memory_order_seq_cst);
    if (bucket.sequence.load(std::memory_order_seq_cst) == static_cast<uint32_t>(monitor)) {
        emscripten_futex_wait(reinterpret_cast<volatile uint32_t*>(&bucket.sequence), static_cast<uint32_t>(monitor),
                              INFINITY);
    }
    bucket.waiters.fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace

_LIBCPP_BEGIN_NAMESPACE_STD

void __cxx_atomic_notify_one(void const volatile* location) { notify_all_at(location); }
void __cxx_atomic_notify_all(void const volatile* location) { notify_all_at(location); }
__cxx_contention_t __libcpp_atomic_monitor(void const volatile* location) { return monitor_at(location); }
void __libcpp_atomic_wait(void const volatile* location, __cxx_contention_t monitor) { wait_at(location, monitor); }

void __cxx_atomic_notify_one(__cxx_atomic_contention_t const volatile* location) { notify_all_at(location); }
void __cxx_atomic_notify_all(__cxx_atomic_contention_t const volatile* location) { notify_all_at(location); }
__cxx_contention_t __libcpp_atomic_monitor(__cxx_atomic_contention_t const volatile* location) {
    return monitor_at(location);
}
void __libcpp_atomic_wait(__cxx_atomic_contention_t const volatile* location, __cxx_contention_t monitor) {
    wait_at(location, monitor);
}

_LIBCPP_END_NAMESPACE_STD

#endif
