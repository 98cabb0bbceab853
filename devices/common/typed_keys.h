#pragma once
// What the desktop keyboards share: typed text as the program's one-byte keys, and the
// queue of keys typed ahead, kTypeAheadLimit of them at most.
#include "display/key_codes.h"

#include <cstddef>
#include <deque>
#include <string>

// The code page 437 bytes of typed UTF-8 text; characters without one are dropped.
std::string keysFromText(const char* utf8);

class TypeAhead {
  public:
    // Queues a key; one typed beyond the limit is dropped.
    void queue(std::string key) {
        if (keys_.size() < std::size_t(kTypeAheadLimit)) keys_.push_back(std::move(key));
    }
    bool empty() const { return keys_.empty(); }
    // The oldest waiting key, "" when none is waiting.
    std::string take() {
        if (keys_.empty()) return "";
        std::string key = std::move(keys_.front());
        keys_.pop_front();
        return key;
    }

  private:
    std::deque<std::string> keys_;
};
