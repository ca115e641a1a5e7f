/*
 * Turns the request record into the JSON body of the create call. Each enum is written as its name
 * from a fixed table, and each list of enums becomes an array of those names. Each product becomes
 * an object holding its texts, with its uid in hex. The object keeps properties in insertion
 * order, so the body fields come out in the order they are set.
 */
#include "zarvo/web/CreateProductRequest.h"

namespace zarvo
{

namespace
{
    template <typename Enum, size_t size>
    juce::String nameFromTable (Enum value, const char* const (&names)[size])
    {
        // The enum's underlying int32 indexes the table; any value outside 0..size-1, such as 6
        // cast to `PluginFormatType`, gives "Unknown".
        const auto index = static_cast<int32_t> (value);
        return juce::isPositiveAndBelow (index, (int32_t) size) ? juce::String (names[index]) : juce::String ("Unknown");
    }

    // Built element by element on an empty value, as the service has always received them:
    // an empty list is sent as null.
    template <typename Enum>
    juce::var namesOf (const std::vector<Enum>& values)
    {
        juce::var names;

        for (auto value : values)
            names.append (CreateProductRequest::getName (value));

        return names;
    }
}

juce::String CreateProductRequest::getName (OperatingSystem value)
{
    // Each table lists its names in the order of the enum's values (macOS = 0 … Linux = 2), so a
    // change to an enum needs the same change in its table.
    static const char* const names[] = { "macOS", "Windows", "Linux" };
    return nameFromTable (value, names);
}

juce::String CreateProductRequest::getName (PluginFormatType value)
{
    static const char* const names[] = { "VST3", "AudioUnit", "CLAP", "VST2", "AAX", "Standalone" };
    return nameFromTable (value, names);
}

juce::String CreateProductRequest::getName (PluginKind value)
{
    static const char* const names[] = { "Instrument", "Effect" };
    return nameFromTable (value, names);
}

juce::String CreateProductRequest::getName (BuildOption value)
{
    static const char* const names[] = { "Win64", "Mac64", "MacArm" };
    return nameFromTable (value, names);
}

juce::var CreateProductRequest::toJson() const
{
    juce::DynamicObject::Ptr body (new juce::DynamicObject());
    body->setProperty ("os", getName (os));
    body->setProperty ("createOSes", namesOf (createOSes));
    body->setProperty ("createFormats", namesOf (createFormats));
    body->setProperty ("createTypes", namesOf (createTypes));
    body->setProperty ("createOptions", namesOf (createOptions));

    // Starts as a void var, like `namesOf`, so a request without products sends "products" as null
    // rather than as an empty array.
    juce::var productArray;

    for (const auto& product : products)
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        // Written in lowercase hex without leading zeros; the cast to uint32 maps a negative uid
        // onto its bit pattern, e.g. 255 gives "ff" and -1 gives "ffffffff".
        object->setProperty ("uid", juce::String::toHexString (static_cast<juce::uint32> (product.uid)));
        object->setProperty ("name", product.name);
        object->setProperty ("brand", product.brand);
        object->setProperty ("version", product.version);
        object->setProperty ("format", product.format);
        object->setProperty ("filename", product.filename);
        object->setProperty ("type", product.type);
        object->setProperty ("category", product.category);
        object->setProperty ("price", product.price);
        object->setProperty ("image", product.image);
        // The var takes its own reference to the object, so the object outlives `object` going out
        // of scope; the same holds for `body` below.
        productArray.append (juce::var (object.get()));
    }

    body->setProperty ("products", productArray);
    return juce::var (body.get());
}

} // namespace zarvo
