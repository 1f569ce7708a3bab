#pragma once
// Tells ThreadSanitizer how Qt orders a call that one of our threads hands to another. Qt runs a
// queued call after everything its sender did before posting it, and QThread::wait returns after
// the thread's last step, both under locks of Qt's own. Qt is not built with the sanitizer, so in
// our ThreadSanitizer build those locks are invisible and every capture a queued lambda reads looks
// like a race with its copy on the sending side (made inside invokeMethod, so no mark set before the
// call could cover it). There the sender holds one lock while it posts (Posting) and the call takes
// that lock first, before it reads a capture (Arrived): a real lock the sanitizer sees, and one that
// orders no more than Qt's queue does. The lock is also marked as a release and an acquire on its
// own address: where our code runs inside a call the sanitizer ignores (one made from Qt or glib,
// tests/tsan.supp), the sanitizer passes the lock's calls straight through and sees no order from
// them; the marks order it all the same. Outside that build all of it is empty.

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define QUARVELIN_HANDOVER_MARKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARVELIN_HANDOVER_MARKS 1
#endif
#endif

#ifdef QUARVELIN_HANDOVER_MARKS
#include <sanitizer/tsan_interface.h>
#endif

namespace HandOver {

#ifdef QUARVELIN_HANDOVER_MARKS
inline std::mutex& PostLock()
{
    static std::mutex lock;
    return lock;
}
#endif

// Held around a QMetaObject::invokeMethod to another thread; never around a blocking one, whose call
// would wait for the lock its sender holds.
class Posting {
public:
    Posting()
    {
#ifdef QUARVELIN_HANDOVER_MARKS
        PostLock().lock();
#endif
    }
    ~Posting()
    {
#ifdef QUARVELIN_HANDOVER_MARKS
        __tsan_release(&PostLock());
        PostLock().unlock();
#endif
    }
    Posting(const Posting&) = delete;
    Posting& operator=(const Posting&) = delete;
};

// First thing in a call posted under Posting.
inline void Arrived()
{
#ifdef QUARVELIN_HANDOVER_MARKS
    std::lock_guard lock(PostLock());
    __tsan_acquire(&PostLock());
#endif
}

// Everything this thread did so far comes before what follows an Acquire of the same key.
inline void Release([[maybe_unused]] const void* key)
{
#ifdef QUARVELIN_HANDOVER_MARKS
    __tsan_release(const_cast<void*>(key));
#endif
}

inline void Acquire([[maybe_unused]] const void* key)
{
#ifdef QUARVELIN_HANDOVER_MARKS
    __tsan_acquire(const_cast<void*>(key));
#endif
}

} // namespace HandOver
