#pragma once
// The components of one kind that are active now, in the order they became active: the player's
// vehicle and the shown driving controls are found through it rather than by name. Entries are
// handles checked when read, so that an entry left from an earlier world never answers for a
// component of this one.

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"

namespace engine {

template <class T>
class ActiveSet {
public:
    void add(const T& c) {
        remove(c);
        entries_.push_back(c.template self<T>());
    }
    void remove(const T& c) { std::erase(entries_, c.template self<T>()); }

    // The first active entry that `accept` takes, or an empty handle.
    template <class Accept>
    Ref<T> first(Accept accept) {
        std::erase_if(entries_, [](const Ref<T>& r) {
            const T* c = r.tryGet();
            return !c || !c->isActiveAndEnabled();
        });
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Ref<T>& r) { return accept(r.get()); });
        return it == entries_.end() ? Ref<T>() : *it;
    }

private:
    std::vector<Ref<T>> entries_;
};

}  // namespace engine
