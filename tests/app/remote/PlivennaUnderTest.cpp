// The test build of the window program: the program itself, plus the read-only remote that
// lets end-to-end tests see what it shows (see TestRemote). Tests drive it through the X
// server like a user; nothing of this is in Plivenna.

#include "MyZarvoApplication.h"
#include "TestRemote.h"

class PlivennaUnderTest final : public MyZarvoApplication
{
public:
    PlivennaUnderTest() = default;

    void initialise (const juce::String& commandLine) override
    {
        MyZarvoApplication::initialise (commandLine);
        remote = zarvo::test::TestRemote::createFromEnvironment();
    }

    void shutdown() override
    {
        remote.reset();
        MyZarvoApplication::shutdown();
    }

private:
    std::unique_ptr<zarvo::test::TestRemote> remote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlivennaUnderTest)
};

START_JUCE_APPLICATION (PlivennaUnderTest)
