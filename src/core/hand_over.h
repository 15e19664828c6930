// A value one screen hands another: given once by the screen that opens or
// calls the other, taken once by the screen it was given to. The receiving
// screen holds it, so a value meant for one screen never waits for another,
// and a value once taken is gone.
#pragma once

#include <optional>
#include <utility>

namespace tarvo {

template <class T>
class HandOver {
public:
    // Replaces a value still waiting.
    void give(T value) { value_ = std::move(value); }
    // The value, once; afterwards nothing waits.
    std::optional<T> take() { return std::exchange(value_, std::nullopt); }
    bool waiting() const { return value_.has_value(); }
    // The waiting value, left waiting (null when none waits).
    const T* peek() const { return value_ ? &*value_ : nullptr; }
    void drop() { value_.reset(); }

private:
    std::optional<T> value_;
};

}  // namespace tarvo
