#include "support/Display.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <clocale>

int main (int argc, char** argv)
{
    zarvo::test::prepareXlib();
    std::setlocale (LC_ALL, "C");

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
