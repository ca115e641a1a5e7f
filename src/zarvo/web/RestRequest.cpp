#include "zarvo/web/RestRequest.h"

#include "zarvo/data/BoundedStreamReader.h"
#include "zarvo/web/TextUtilities.h"
#include "zarvo/web/WebOrigin.h"

#include <string_view>

namespace zarvo
{

namespace
{
    // Field and header names whose values never reach the log.
    const juce::StringArray& getSecretFieldNames()
    {
        static const juce::StringArray names { "pass", "token" };
        return names;
    }

    const juce::StringArray& getSecretHeaderNames()
    {
        static const juce::StringArray names { "Authorization" };
        return names;
    }

    bool isSecretField (const juce::Identifier& name)
    {
        return getSecretFieldNames().contains (name.toString());
    }

    // The one JSON layout of this layer: multi-line, indent level 0, at most 20 decimal places.
    // JUCE 7.0.5 has no JSON::FormatOptions; these writeAsJSON arguments give the same text.
    constexpr int jsonIndentLevel = 0;
    constexpr bool jsonAllOnOneLine = false;
    constexpr int jsonMaximumDecimalPlaces = 20;

    juce::String writeJson (juce::DynamicObject& object)
    {
        juce::MemoryOutputStream out;
        object.writeAsJSON (out, jsonIndentLevel, jsonAllOnOneLine, jsonMaximumDecimalPlaces);
        return out.toString();
    }

    bool containsSecret (const juce::var& json)
    {
        if (auto* object = json.getDynamicObject())
        {
            for (auto& property : object->getProperties())
                if (isSecretField (property.name) || containsSecret (property.value))
                    return true;
        }
        else if (auto* array = json.getArray())
        {
            for (auto& element : *array)
                if (containsSecret (element))
                    return true;
        }

        return false;
    }

    // JUCE 7.0.5's DynamicObject offers its properties only to non-const callers; these are read only.
    const juce::NamedValueSet& propertiesOf (const juce::DynamicObject& object)
    {
        return const_cast<juce::DynamicObject&> (object).getProperties();
    }

    bool isRedirect (int statusCode)
    {
        return statusCode == 301 || statusCode == 302 || statusCode == 303
            || statusCode == 307 || statusCode == 308;
    }

    juce::String getOrigin (const juce::URL& url)
    {
        auto origin = url.getScheme() + "://" + url.getDomain();

        if (url.getPort() > 0)
            origin << ":" << url.getPort();

        return origin;
    }

    // The address a redirect points to, resolved against the address that answered.
    juce::URL resolveLocation (const juce::URL& from, const juce::String& location)
    {
        if (location.containsIgnoreCase ("://"))
            return juce::URL (location);

        if (location.startsWith ("//"))
            return juce::URL (from.getScheme() + ":" + location);

        if (location.startsWithChar ('/'))
            return juce::URL (getOrigin (from) + location);

        return from.getParentURL().getChildURL (location);
    }
}

//==============================================================================
bool RestRequest::mayFollowRedirect (const juce::URL& from, const juce::URL& to)
{
    // Read strictly: JUCE's getDomain() stops at the first ":", so "host:@evil.example"
    // would pass as "host" while the transport connects to evil.example.
    const auto fromOrigin = WebOrigin::parse (from.toString (false).toStdString());
    const auto toOrigin = WebOrigin::parse (to.toString (false).toStdString());

    return fromOrigin.has_value() && toOrigin.has_value() && *fromOrigin == *toOrigin;
}

//==============================================================================
RestRequest::RestRequest (const juce::URL& base, juce::Logger* loggerToUse)
    : baseUrl (base), logger (loggerToUse)
{
}

RestRequest::RestRequest (const RestRequest& other)
    : baseUrl (other.baseUrl),
      headers (other.headers),
      method (other.method),
      path (other.path),
      body (other.body),
      logger (other.logger),
      timeoutMs (other.timeoutMs)
{
}

RestRequest& RestRequest::operator= (const RestRequest& other)
{
    if (this != &other)
    {
        baseUrl = other.baseUrl;
        headers = other.headers;
        method = other.method;
        path = other.path;
        body.clear();

        for (auto& property : propertiesOf (other.body))
            body.setProperty (property.name, property.value);

        logger = other.logger;
        timeoutMs = other.timeoutMs;
    }

    return *this;
}

void RestRequest::setUserAgent (const juce::String& userAgent)
{
    withHeader ("User-Agent", userAgent);
}

void RestRequest::setTimeout (int32_t milliseconds)
{
    timeoutMs = milliseconds;
}

RestRequest RestRequest::withMethod (const juce::String& newMethod, const juce::String& newPath) const
{
    RestRequest copy (*this);
    copy.method = newMethod;
    copy.path = newPath;
    copy.withHeader ("Content-Type", "application/json");
    return copy;
}

RestRequest RestRequest::getRequest (const juce::String& newPath) const
{
    return withMethod ("GET", newPath);
}

RestRequest RestRequest::postRequest (const juce::String& newPath) const
{
    return withMethod ("POST", newPath);
}

void RestRequest::withField (const juce::String& name, const juce::var& value)
{
    body.setProperty (juce::Identifier (name), value);
}

void RestRequest::withHeader (const juce::String& key, const juce::String& value)
{
    headers.set (key, value);
}

juce::String RestRequest::headersToString (const juce::StringPairArray& headersToWrite)
{
    juce::String text;

    for (int i = 0; i < headersToWrite.size(); ++i)
        text << headersToWrite.getAllKeys()[i] << ": " << headersToWrite.getAllValues()[i] << "\n";

    return text;
}

juce::String RestRequest::maskedHeadersToString (const juce::StringPairArray& headersToWrite)
{
    juce::StringPairArray masked (headersToWrite);

    for (auto& name : getSecretHeaderNames())
        if (masked.containsKey (name))
            masked.set (name, maskText);

    return headersToString (masked);
}

void RestRequest::log (const juce::String& text) const
{
    if (logger != nullptr)
        juce::Logger::writeToLog (text);
}

const juce::NamedValueSet& RestRequest::getBodyProperties() const noexcept
{
    return propertiesOf (body);
}

juce::String RestRequest::getBodyText() const
{
    juce::DynamicObject copy (body);
    return writeJson (copy);
}

juce::var RestRequest::maskSecrets (const juce::var& json)
{
    if (auto* object = json.getDynamicObject())
    {
        juce::DynamicObject::Ptr masked (new juce::DynamicObject());

        for (auto& property : object->getProperties())
            masked->setProperty (property.name, isSecretField (property.name) ? juce::var (maskText)
                                                                              : maskSecrets (property.value));
        return juce::var (masked.get());
    }

    if (auto* array = json.getArray())
    {
        juce::Array<juce::var> masked;

        for (auto& element : *array)
            masked.add (maskSecrets (element));

        return juce::var (masked);
    }

    return json;
}

juce::String RestRequest::getMaskedBodyText() const
{
    const juce::var bodyValue (new juce::DynamicObject (body));

    if (! containsSecret (bodyValue))
        return getBodyText();

    auto masked = maskSecrets (bodyValue);
    return writeJson (*masked.getDynamicObject());
}

juce::String RestRequest::maskSecretsInText (const juce::String& text)
{
    // Answers that are not JSON cannot be masked field by field; a secret's value is found by
    // its quoted name instead. Each byte is looked at a bounded number of times, so that no
    // answer can make masking slow or deep.
    const std::string_view in (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto isSpace = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };

    // Where the value begins when a secret's name, a colon and an opening quote start here.
    const auto findValueStart = [&] (size_t quote) -> size_t
    {
        for (const auto& name : getSecretFieldNames())
        {
            const std::string_view secret (name.toRawUTF8(), name.getNumBytesAsUTF8());
            auto i = quote + 1;

            if (in.substr (i, secret.size()) != secret || in.substr (i + secret.size(), 1) != "\"")
                continue;

            i += secret.size() + 1;

            while (i < in.size() && isSpace (in[i]))
                ++i;

            if (i >= in.size() || in[i] != ':')
                return std::string_view::npos;

            ++i;

            while (i < in.size() && isSpace (in[i]))
                ++i;

            return i < in.size() && in[i] == '"' ? i + 1 : std::string_view::npos;
        }

        return std::string_view::npos;
    };

    std::string out;
    out.reserve (in.size());
    size_t done = 0;

    for (auto quote = in.find ('"'); quote != std::string_view::npos; quote = in.find ('"', quote + 1))
    {
        if (quote < done)
            continue;

        const auto valueStart = findValueStart (quote);

        if (valueStart == std::string_view::npos)
            continue;

        // The value runs to its closing quote; an escape takes the next character, but not a line break.
        auto end = valueStart;

        while (end < in.size() && in[end] != '"')
        {
            if (in[end] == '\\')
            {
                if (end + 1 >= in.size() || in[end + 1] == '\n' || in[end + 1] == '\r')
                    break;

                ++end;
            }

            ++end;
        }

        out.append (in.substr (done, valueStart - done));
        out.append (maskText);
        done = end;
        quote = end - 1; // the search goes on from the closing quote
    }

    out.append (in.substr (done));
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

OutsideText::Json RestRequest::readAnswer (const char* data, size_t size)
{
    const auto text = OutsideText::fromUtf8 (data, size, answerLimits.maxBytes);

    if (text.failed())
        return { {}, text.error, true };

    // The JSON parser would take an empty text for an empty value.
    if (text.text.trim().isEmpty())
        return { {}, "Empty answer" };

    return OutsideText::parseJson (text.text, answerLimits);
}

juce::String RestRequest::getConnectionFailedMessage()
{
    return "Failed to open a connection to the Zarvo server, check your internet connection.";
}

juce::String RestRequest::getUnexpectedResponseMessage()
{
    return juce::String ("Unexpected response from the Zarvo server (Failed to parse). "
                         "If this problem persists please contact ")
         + supportContact + ".";
}

//==============================================================================
RestResponse RestRequest::perform() const
{
    RestResponse response;

    auto address = baseUrl.getChildURL (path);
    const auto hasBody = propertiesOf (body).size() > 0;

    log ("REQUEST: " + method + " " + address.toString (true));

    if (hasBody)
    {
        address = address.withPOSTData (getBodyText());
        log ("POST DATA:\n" + getMaskedBodyText());
    }

    const auto headerText = headersToString (headers);
    log ("HEADERS:\n" + maskedHeadersToString (headers));

    // JUCE's own redirect handling would take the credential to any host the answer names,
    // so redirects are followed here, and only to the same scheme, host and port.
    auto requestMethod = method;
    std::unique_ptr<juce::InputStream> stream;
    int statusCode = 0;

    for (int redirects = 0;; ++redirects)
    {
        juce::StringPairArray responseHeaders;
        statusCode = 0;

        stream = address.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                .withExtraHeaders (headerText)
                                                .withNumRedirectsToFollow (0)
                                                .withHttpRequestCmd (requestMethod)
                                                .withConnectionTimeoutMs (timeoutMs)
                                                .withStatusCode (&statusCode)
                                                .withResponseHeaders (&responseHeaders));

        if (stream == nullptr || ! isRedirect (statusCode))
            break;

        const auto location = responseHeaders["Location"].trim();

        if (location.isEmpty())
            break;

        const auto target = resolveLocation (address, location);

        if (redirects >= maxRedirects || ! mayFollowRedirect (address, target))
        {
            DBG ("RestRequest: refused redirect from " << address.toString (false) << " to " << location);
            response.statusCode = statusCode;
            response.result = juce::Result::fail (getUnexpectedResponseMessage());
            return response;
        }

        // As browsers do, 301/302/303 turn a POST into a GET without body; 307/308 repeat it.
        const auto keepsBody = statusCode == 307 || statusCode == 308;
        auto next = target;

        if (keepsBody && hasBody)
            next = next.withPOSTData (getBodyText());
        else
            requestMethod = "GET";

        address = next;
    }

    if (stream == nullptr && statusCode == 0)
    {
        response.result = juce::Result::fail (getConnectionFailedMessage());
        return response;
    }

    if (stream == nullptr)
    {
        // The server answered, but the answer broke off before JUCE could hand out a stream.
        response.statusCode = statusCode;
        log ("RESPONSE (Status: " + juce::String (statusCode) + "):");
        log ("Failed to parse JSON response: Incomplete answer");
        log ("Response body: ...");
        response.result = juce::Result::fail (getUnexpectedResponseMessage());
        return response;
    }

    response.statusCode = statusCode;

    // No further than the most an answer may hold.
    const auto read = BoundedStreamReader::read (*stream, answerLimits.maxBytes);
    const auto& received = read.bytes;
    const auto tooLarge = read.tooLarge;

    response.body = OutsideText::fromUtf8Replacing (received.data(), received.size());

    log ("RESPONSE (Status: " + juce::String (statusCode) + "):");

    // An answer cut short by the connection, or none at all, is not an answer.
    const auto declaredLength = stream->getTotalLength();
    const auto receivedLength = (juce::int64) received.size();
    auto* webStream = dynamic_cast<juce::WebInputStream*> (stream.get());
    const auto cutShort = (webStream != nullptr && webStream->isError())
                       || (declaredLength >= 0 && receivedLength != declaredLength);

    juce::String parseError;

    if (tooLarge)
        parseError = "Answer larger than " + juce::String ((juce::int64) answerLimits.maxBytes) + " bytes";
    else if (cutShort)
        parseError = "Incomplete answer: " + juce::String (receivedLength) + " of "
                   + (declaredLength >= 0 ? juce::String (declaredLength) : juce::String ("?")) + " bytes received";
    else if (auto answer = readAnswer (received.data(), received.size()); answer.failed())
        parseError = answer.error;
    else
        response.json = std::move (answer.value);

    if (parseError.isNotEmpty())
    {
        if (logger != nullptr)
        {
            log ("Failed to parse JSON response: " + OutsideText::head (parseError, 500));
            log ("Response body: " + maskSecretsInText (response.body).substring (0, 500) + "...");
        }

        response.json = juce::var();
        response.result = juce::Result::fail (getUnexpectedResponseMessage());
        return response;
    }

    if (logger != nullptr)
        log (OutsideText::head (prettyPrintJson (containsSecret (response.json) ? juce::JSON::toString (maskSecrets (response.json), true)
                                                                                : response.body),
                                maxLoggedAnswerLength));

    return response;
}

} // namespace zarvo
