#include "zarvo/data/Version.h"

namespace zarvo
{

Version::Version (juce::String text)
{
    const auto tokens = juce::StringArray::fromTokens (text, ".", "");
    int32_t* fields[] = { &major, &minor, &patch, &build };

    for (int i = 0; i < 4 && tokens.size() > i; ++i)
        *fields[i] = tokens[i].getIntValue();
}

} // namespace zarvo
