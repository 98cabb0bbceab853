#include "devices/pacing/pacing.h"

MonotonicTime PassPacer::nextPassAt(MonotonicTime now) {
    if (!started_) {
        started_ = true;
        next_ = now;
    }
    next_ += period_;
    if (next_ < now - catchUpLimit_) next_ = now;
    return next_ > now ? next_ : now;
}
