// Runs a fuzz target once over each file it is given, or over every file in the folders it is
// given: the replay of a corpus with the normal compiler, without libFuzzer.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char* argv[])
{
    int numInputs = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File given (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        juce::Array<juce::File> inputs;

        if (given.isDirectory())
            inputs = given.findChildFiles (juce::File::findFiles, true);
        else
            inputs.add (given);

        inputs.sort();

        for (const auto& input : inputs)
        {
            juce::MemoryBlock bytes;

            if (! input.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "Cannot read %s\n", input.getFullPathName().toRawUTF8());
                return 1;
            }

            std::fprintf (stderr, "Running %s (%zu bytes)\n", input.getFullPathName().toRawUTF8(), bytes.getSize());
            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++numInputs;
        }
    }

    if (numInputs == 0)
    {
        std::fprintf (stderr, "No inputs\n");
        return 1;
    }

    std::fprintf (stderr, "Replayed %d inputs\n", numInputs);
    return 0;
}
