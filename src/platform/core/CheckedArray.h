#pragma once
// Arrays filled from scenes. Indexing outside the array throws IndexOutOfRange instead of reading
// past the end, so a bad index ends the step that used it with a log line.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Error.h"

namespace engine {

template <class T>
class CheckedArray {
public:
    CheckedArray() = default;
    CheckedArray(std::initializer_list<T> items) : items_(items) {}
    explicit CheckedArray(std::vector<T> items) : items_(std::move(items)) {}

    decltype(auto) operator[](int i) { return items_[check(i)]; }
    decltype(auto) operator[](int i) const { return items_[check(i)]; }

    int size() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    void push_back(T item) { items_.push_back(std::move(item)); }
    void resize(int n) { items_.resize(static_cast<std::size_t>(n)); }
    void clear() { items_.clear(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::vector<T>& items() { return items_; }
    const std::vector<T>& items() const { return items_; }

private:
    std::size_t check(int i) const {
        if (i < 0 || i >= size())
            throw IndexOutOfRange("index " + std::to_string(i) + " outside an array of " +
                                  std::to_string(size()));
        return static_cast<std::size_t>(i);
    }
    std::vector<T> items_;
};

}  // namespace engine
