#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarvo
{

/** Finds positions in a list by a 64-bit key (a plug-in's id, or its id and format). A list
    and its reports hold every installed plug-in, so this is one flat open-addressed table:
    no allocation per key, and a lookup touches one slot that holds the key itself. */
class KeyIndex final
{
public:
    /** The position of the key, if it has one. */
    std::optional<size_t> find (uint64_t key) const noexcept;

    bool contains (uint64_t key) const noexcept    { return find (key).has_value(); }

    /** Gives the key the position unless it has one; true when it was given. */
    bool tryEmplace (uint64_t key, size_t position);

    /** Gives the key the position, replacing the one it had. */
    void set (uint64_t key, size_t position);

    /** Takes the key's position away. */
    void forget (uint64_t key) noexcept;

    void clear() noexcept;

    /** Makes room for this many keys without growing again. */
    void reserve (size_t numKeys);

private:
    static constexpr size_t emptySlot = SIZE_MAX;
    static constexpr size_t forgotten = SIZE_MAX - 1;

    struct Slot
    {
        uint64_t key = 0;
        size_t position = emptySlot;
    };

    /** The slot holding the key, or the free slot where it belongs. */
    size_t slotFor (uint64_t key) const noexcept;
    void rebuild (size_t numSlots);

    // A key whose position is taken away keeps its slot, marked as forgotten, so that the keys
    // after it in a probe are still found.
    std::vector<Slot> slots;
    size_t numUsed = 0;
    int shift = 64;
};

} // namespace zarvo
