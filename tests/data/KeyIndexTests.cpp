#include "zarvo/data/KeyIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

using namespace zarvo;

// Every operation in a long random run, checked against a standard map. The keys are drawn
// from shapes that defeat weak hashes: small and close together, sharing their low bits, and
// differing only in the high half, as a format does in the list's keys.
TEST (KeyIndex, BehavesLikeAMapThroughGrowthAndForgetting)
{
    std::mt19937_64 random (42);
    KeyIndex index;
    std::unordered_map<uint64_t, size_t> model;

    const auto drawKey = [&random]
    {
        const auto n = random() % 3000;

        switch (random() % 3)
        {
            case 0:  return n;
            case 1:  return n << 32;
            default: return (n % 5) << 32 | (n << 12);
        }
    };

    for (size_t step = 0; step < 200000; ++step)
    {
        const auto key = drawKey();

        switch (random() % 8)
        {
            case 0:
                index.forget (key);
                model.erase (key);
                break;

            case 1:
            case 2:
                index.set (key, step);
                model[key] = step;
                break;

            case 3:
            case 4:
                EXPECT_EQ (index.tryEmplace (key, step), model.try_emplace (key, step).second) << key;
                break;

            default:
            {
                const auto found = model.find (key);
                const auto expected = found != model.end() ? std::optional<size_t> (found->second) : std::nullopt;
                ASSERT_EQ (index.find (key), expected) << key << " at step " << step;
                EXPECT_EQ (index.contains (key), expected.has_value());
                break;
            }
        }

        if (step == 100000)
        {
            index.clear();
            model.clear();
        }
    }

    for (const auto& [key, position] : model)
        EXPECT_EQ (index.find (key), position);
}
