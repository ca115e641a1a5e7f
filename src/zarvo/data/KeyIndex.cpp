/*
 * Maps 64-bit keys to positions in an open-addressed table with linear probing, whose power-of-two
 * size stays at least twice numUsed. A forgotten key stays as a marked slot, so probes that pass
 * through it still reach later keys. Such slots count toward numUsed until a rebuild drops them.
 */
#include "zarvo/data/KeyIndex.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace zarvo
{

size_t KeyIndex::slotFor (uint64_t key) const noexcept
{
    // Fibonacci hashing spreads ids that are small, close together or share their low bits.
    const auto mask = slots.size() - 1;

    // shift is 64 minus the log2 of the size, so the top bits of the product pick the start slot:
    // with 16 slots, shift is 60 and the top 4 bits are used. The half-full rule leaves an empty
    // slot, so the loop ends.
    for (auto slot = static_cast<size_t> ((key * 0x9e3779b97f4a7c15ull) >> shift);; slot = (slot + 1) & mask)
        if (slots[slot].position == emptySlot || slots[slot].key == key)
            return slot;
}

std::optional<size_t> KeyIndex::find (uint64_t key) const noexcept
{
    if (slots.empty())
        return std::nullopt;

    const auto position = slots[slotFor (key)].position;

    if (position == emptySlot || position == forgotten)
        return std::nullopt;

    return position;
}

bool KeyIndex::tryEmplace (uint64_t key, size_t position)
{
    reserve (numUsed + 1);
    auto& slot = slots[slotFor (key)];

    // A forgotten slot of the same key is reused without changing numUsed; a live one makes the
    // insert fail.
    if (slot.position == emptySlot)
        ++numUsed;
    else if (slot.position != forgotten)
        return false;

    slot = { key, position };
    return true;
}

void KeyIndex::set (uint64_t key, size_t position)
{
    reserve (numUsed + 1);
    auto& slot = slots[slotFor (key)];

    if (slot.position == emptySlot)
        ++numUsed;

    slot = { key, position };
}

void KeyIndex::forget (uint64_t key) noexcept
{
    if (slots.empty())
        return;

    if (auto& slot = slots[slotFor (key)]; slot.position != emptySlot)
        slot.position = forgotten;
}

void KeyIndex::clear() noexcept
{
    std::fill (slots.begin(), slots.end(), Slot {});
    numUsed = 0;
}

void KeyIndex::reserve (size_t numKeys)
{
    // At most half full, so that probes stay short.
    if (numKeys * 2 <= slots.size())
        return;

    // The first insert builds 16 slots. The ninth key asks for room for 18 and gets 32.
    rebuild (std::bit_ceil (std::max<size_t> (16, numKeys * 2)));
}

void KeyIndex::rebuild (size_t numSlots)
{
    auto old = std::exchange (slots, std::vector<Slot> (numSlots));
    // shift must be set before reinserting, because slotFor uses it for the new size.
    shift = 64 - std::countr_zero (numSlots);
    numUsed = 0;

    for (const auto& slot : old)
    {
        if (slot.position != emptySlot && slot.position != forgotten)
        {
            slots[slotFor (slot.key)] = slot;
            ++numUsed;
        }
    }
}

} // namespace zarvo
