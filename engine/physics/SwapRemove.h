#pragma once
// Private to engine/physics: the worlds' entry lists, where each entry knows its own index.
#include <cstddef>
#include <utility>
#include <vector>

namespace meadow::detail {

// Takes list[slot] out in constant time: the last entry moves into its place and is told its
// new index through `index`. Order is not kept.
template <class Ptr, class Entry>
void SwapRemove(std::vector<Ptr>& list, std::size_t slot, std::size_t Entry::*index) {
    if (slot + 1 != list.size()) {
        list[slot] = std::move(list.back());
        (*list[slot]).*index = slot;
    }
    list.pop_back();
}

} // namespace meadow::detail
