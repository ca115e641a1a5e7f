#include "zarvo/web/RestRequest.h"

#include "zarvo/web/TextUtilities.h"
#include "zarvo/web/WebOrigin.h"
#include "zarvo/web/WebTransfer.h"

#include <algorithm>
#include <cstring>
#include <optional>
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

    /** The body of an answer, received straight into the buffer of the text it becomes and
        checked there, so that an answer is held once: no bytes beside the text, no copy of
        them into it. The room for the whole cap is taken with the first bytes: the system
        gives memory to its pages only as they are written, so that a short answer costs no
        more than it holds, and a long one is never copied to grow. */
    class AnswerText final
    {
    public:
        explicit AnswerText (size_t maxBytesToUse) : maxBytes (maxBytesToUse) {}

        void clear()
        {
            text = {};
            size = 0;
            utf8 = true;
        }

        /** At most the cap in all: the transport hands over no more. */
        void append (const char* data, size_t length)
        {
            jassert (size + length <= maxBytes);

            if (size == 0)
                text.preallocateBytes (maxBytes);

            std::memcpy (text.getCharPointer().getAddress() + size, data, length);
            size += length;
        }

        size_t getSize() const noexcept     { return size; }
        bool isUtf8() const noexcept        { return utf8; }

        /** The text, whose bytes the string never shows before they are checked; bytes that
            are not UTF-8 become U+FFFD, in a copy. */
        juce::String finish()
        {
            if (size == 0)
                return {};

            auto* bytes = text.getCharPointer().getAddress();
            bytes[size] = 0;
            utf8 = OutsideText::isValidUtf8 (bytes, size);
            return utf8 ? text : OutsideText::fromUtf8Replacing (bytes, size);
        }

    private:
        const size_t maxBytes;
        juce::String text;
        size_t size = 0;
        bool utf8 = true;
    };

    bool isRedirect (int statusCode)
    {
        return statusCode == 301 || statusCode == 302 || statusCode == 303
            || statusCode == 307 || statusCode == 308;
    }

    // An address or reference split into the five parts of RFC 3986, section 3; a part
    // that is absent is not the same as one that is empty.
    struct Reference
    {
        std::optional<std::string_view> scheme, authority;
        std::string_view path;
        std::optional<std::string_view> query, fragment;
    };

    bool isAsciiLetter (char c) noexcept    { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isAsciiDigit (char c) noexcept     { return c >= '0' && c <= '9'; }

    Reference splitReference (std::string_view text)
    {
        Reference parts;
        size_t i = 0;

        if (! text.empty() && isAsciiLetter (text[0]))
        {
            auto end = (size_t) 1;

            while (end < text.size() && (isAsciiLetter (text[end]) || isAsciiDigit (text[end])
                                         || text[end] == '+' || text[end] == '-' || text[end] == '.'))
                ++end;

            if (end < text.size() && text[end] == ':')
            {
                parts.scheme = text.substr (0, end);
                i = end + 1;
            }
        }

        if (text.substr (i, 2) == "//")
        {
            const auto end = std::min (text.find_first_of ("/?#", i + 2), text.size());
            parts.authority = text.substr (i + 2, end - i - 2);
            i = end;
        }

        const auto pathEnd = std::min (text.find_first_of ("?#", i), text.size());
        parts.path = text.substr (i, pathEnd - i);
        i = pathEnd;

        if (i < text.size() && text[i] == '?')
        {
            const auto end = std::min (text.find ('#', i), text.size());
            parts.query = text.substr (i + 1, end - i - 1);
            i = end;
        }

        if (i < text.size() && text[i] == '#')
            parts.fragment = text.substr (i + 1);

        return parts;
    }

    // RFC 3986, section 5.2.4.
    std::string removeDotSegments (std::string_view input)
    {
        std::string output;

        const auto dropLastSegment = [&output]
        {
            const auto slash = output.rfind ('/');
            output.erase (slash == std::string::npos ? 0 : slash);
        };

        while (! input.empty())
        {
            if (input.substr (0, 3) == "../")           input.remove_prefix (3);
            else if (input.substr (0, 2) == "./")       input.remove_prefix (2);
            else if (input.substr (0, 3) == "/./")      input.remove_prefix (2);
            else if (input == "/.")                     input = "/";
            else if (input.substr (0, 4) == "/../")     { input.remove_prefix (3); dropLastSegment(); }
            else if (input == "/..")                    { input = "/"; dropLastSegment(); }
            else if (input == "." || input == "..")     input = {};
            else
            {
                const auto end = std::min (input.find ('/', 1), input.size());
                output.append (input.substr (0, end));
                input.remove_prefix (end);
            }
        }

        return output;
    }

    // RFC 3986, section 5.2.3.
    std::string mergePaths (const Reference& base, std::string_view path)
    {
        // Appended piece by piece: GCC 12 at -O3 takes "/" + std::string for an overlapping copy.
        std::string merged;

        if (base.authority.has_value() && base.path.empty())
            merged = "/";
        else if (const auto slash = base.path.rfind ('/'); slash != std::string_view::npos)
            merged = base.path.substr (0, slash + 1);

        return merged.append (path);
    }
}

std::string RestRequest::resolveRedirect (std::string_view from, std::string_view location)
{
    // RFC 3986, section 5.2.2, strictly: a reference with a scheme is absolute.
    const auto base = splitReference (from);
    const auto reference = splitReference (location);

    std::optional<std::string_view> scheme = base.scheme, authority, query;
    std::string path;

    if (reference.scheme.has_value())
    {
        scheme = reference.scheme;
        authority = reference.authority;
        path = removeDotSegments (reference.path);
        query = reference.query;
    }
    else
    {
        if (reference.authority.has_value())
        {
            authority = reference.authority;
            path = removeDotSegments (reference.path);
            query = reference.query;
        }
        else
        {
            if (reference.path.empty())
            {
                path = std::string (base.path);
                query = reference.query.has_value() ? reference.query : base.query;
            }
            else
            {
                path = removeDotSegments (reference.path.front() == '/' ? std::string (reference.path)
                                                                        : mergePaths (base, reference.path));
                query = reference.query;
            }

            authority = base.authority;
        }
    }

    // RFC 3986, section 5.3.
    std::string target;

    if (scheme.has_value())
        target.append (*scheme).append (":");

    if (authority.has_value())
        target.append ("//").append (*authority);

    target.append (path);

    if (query.has_value())
        target.append ("?").append (*query);

    if (reference.fragment.has_value())
        target.append ("#").append (*reference.fragment);

    return target;
}

//==============================================================================
bool RestRequest::mayFollowRedirect (const juce::URL& from, const juce::URL& to)
{
    // Read strictly: JUCE's getDomain() stops at the first ":", so "host:@evil.example"
    // would pass as "host" while the transport connects to evil.example.
    return mayFollowRedirect (from.toString (false).toStdString(), to.toString (false).toStdString());
}

bool RestRequest::mayFollowRedirect (std::string_view from, std::string_view to)
{
    const auto fromOrigin = WebOrigin::parse (from);
    const auto toOrigin = WebOrigin::parse (to);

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
      timeoutMs (other.timeoutMs),
      answerLimits (other.answerLimits)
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
        answerLimits = other.answerLimits;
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

void RestRequest::setAnswerLimits (const OutsideText::Limits& limits)
{
    answerLimits = limits;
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

OutsideText::Json RestRequest::readAnswer (const char* data, size_t size, const OutsideText::Limits& limits)
{
    if (! OutsideText::isValidUtf8 (data, size))
        return { {}, "not UTF-8 text", true };

    return readAnswer (OutsideText::copyOfValidUtf8 (data, size), limits);
}

OutsideText::Json RestRequest::readAnswer (const juce::String& text, const OutsideText::Limits& limits)
{
    // A byte order mark in front is no part of the JSON. Leaving it out copies the text, which
    // answers seldom need; trimming would copy every answer that ends with a line break.
    const auto json = text.startsWithChar (0xfeff) ? text.substring (1) : text;

    // The JSON parser would take an empty text for an empty value.
    if (! json.containsNonWhitespaceChars())
        return { {}, "Empty answer" };

    return OutsideText::parseJson (json, limits);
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

    // One deadline for the whole call, whatever the server does and however often it redirects.
    const auto deadline = WebTransfer::Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    const auto hasBody = propertiesOf (body).size() > 0;
    const auto bodyText = hasBody ? getBodyText() : juce::String();

    WebTransfer::Request request;
    request.address = baseUrl.getChildURL (path).toString (true).toStdString();
    request.method = method;
    request.headers = headers;
    request.hasBody = hasBody;
    request.body = bodyText.toStdString();
    request.deadline = deadline;
    request.maxAnswerBytes = answerLimits.maxBytes;

    log ("REQUEST: " + method + " " + juce::String (request.address));

    if (hasBody)
        log ("POST DATA:\n" + getMaskedBodyText());

    log ("HEADERS:\n" + maskedHeadersToString (headers));

    // The transport follows no redirect: it would take the credential to any host the answer
    // names. They are followed here, and only to the same scheme, host and port.
    WebTransfer::Answer answer;
    AnswerText received (answerLimits.maxBytes);
    request.receiveBody = [&received] (const char* data, size_t size)
    {
        received.append (data, size);
        return true;
    };

    for (int redirects = 0;; ++redirects)
    {
        received.clear();
        answer = WebTransfer::perform (request);

        if (answer.outcome != WebTransfer::Outcome::complete || ! isRedirect (answer.statusCode))
            break;

        const auto location = answer.getHeader ("Location");

        if (location.isEmpty())
            break;

        const auto target = resolveRedirect (request.address, location.toStdString());

        if (redirects >= maxRedirects || ! mayFollowRedirect (request.address, target))
        {
            DBG ("RestRequest: refused redirect from " << juce::String (request.address) << " to " << location);
            response.statusCode = answer.statusCode;
            response.result = juce::Result::fail (getUnexpectedResponseMessage());
            return response;
        }

        // As browsers do, 301/302/303 turn a POST into a GET without body; 307/308 repeat it.
        const auto keepsBody = answer.statusCode == 307 || answer.statusCode == 308;

        if (! (keepsBody && request.hasBody))
        {
            request.method = "GET";
            request.hasBody = false;
            request.body.clear();
        }

        request.address = target;
    }

    response.statusCode = answer.statusCode;

    if (answer.statusCode == 0)
    {
        // No answer began: nothing listened, the connection broke, or the time ran out first.
        DBG ("RestRequest: " << answer.error);
        response.result = juce::Result::fail (getConnectionFailedMessage());
        return response;
    }

    response.body = received.finish();

    log ("RESPONSE (Status: " + juce::String (answer.statusCode) + "):");

    juce::String parseError;

    if (answer.outcome == WebTransfer::Outcome::tooLarge)
        parseError = "Answer larger than " + juce::String ((juce::int64) answerLimits.maxBytes) + " bytes";
    else if (answer.outcome == WebTransfer::Outcome::timedOut)
        parseError = "Incomplete answer: " + juce::String ((juce::int64) received.getSize())
                   + " bytes received within the time-out of " + juce::String (timeoutMs) + " ms";
    else if (answer.outcome != WebTransfer::Outcome::complete)
        parseError = "Incomplete answer: " + juce::String ((juce::int64) received.getSize()) + " bytes received ("
                   + answer.error + ")";
    else if (! received.isUtf8())
        parseError = "not UTF-8 text";
    else if (auto parsed = readAnswer (response.body, answerLimits); parsed.failed())
        parseError = parsed.error;
    else
        response.json = std::move (parsed.value);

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
