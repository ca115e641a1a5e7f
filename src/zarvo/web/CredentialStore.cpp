/*
 * Keeps logins in the desktop Secret Service through libsecret. Each public call hands a worker
 * (`readNow`, `writeNow` or `forgetNow`) to `runBounded`, which runs it on a detached thread with
 * a shared GCancellable and returns a fixed fallback value once the time-out passes. Every worker
 * first checks over D-Bus that a Secret Service runs or can be activated. It then connects with an
 * open session and searches items by the login schema and the "target" attribute. Small RAII
 * holders release the GLib objects, hash tables, secret values, item lists and errors that the
 * calls return.
 */
#include "zarvo/web/CredentialStore.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace zarvo
{
namespace
{
// The bus name that the session bus is asked about.
constexpr auto secretServiceName = "org.freedesktop.secrets";
constexpr auto targetAttribute = "target";
constexpr auto userAttribute = "user";
// Each of the up to two bus queries may take this long; the bound in `runBounded` still cuts the
// whole operation at `operationTimeoutMs`.
constexpr int busQueryTimeoutMs = 2000;

const SecretSchema* getLoginSchema()
{
    // Items carry the two string attributes. With `SECRET_SCHEMA_NONE` the schema name is matched
    // as well, so only items of this schema are found. The entry with a null name ends the
    // attribute list, and the trailing zeros fill the reserved fields.
    static const SecretSchema schema {
        "com.plivenna.Login",
        SECRET_SCHEMA_NONE,
        {
            { targetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING },
            { userAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };

    return &schema;
}

//==============================================================================
struct GObjectDeleter
{
    // `g_object_unref` must not be given null, hence the check.
    void operator() (gpointer object) const noexcept { if (object != nullptr) g_object_unref (object); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct HashTableDeleter
{
    void operator() (GHashTable* table) const noexcept { if (table != nullptr) g_hash_table_unref (table); }
};

using HashTablePtr = std::unique_ptr<GHashTable, HashTableDeleter>;

struct SecretValueDeleter
{
    void operator() (SecretValue* value) const noexcept { if (value != nullptr) secret_value_unref (value); }
};

using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueDeleter>;

/** Owns a GError out-parameter and frees whatever it caught. */
struct ErrorHolder
{
    ~ErrorHolder() { g_clear_error (&error); }
    // Taking the address first clears any earlier error, because GLib needs an empty
    // out-parameter. One holder can therefore be passed to several calls in a row, and it keeps
    // only the latest call's error.
    GError** operator&() noexcept { g_clear_error (&error); return &error; }

    GError* error = nullptr;
};

struct ItemListDeleter
{
    // Frees the list and drops one reference of every item in it; an empty list is a null pointer
    // and frees nothing.
    void operator() (GList* list) const noexcept { g_list_free_full (list, g_object_unref); }
};

using ItemListPtr = std::unique_ptr<GList, ItemListDeleter>;

//==============================================================================
/** Whether a session bus is configured at all. GIO would otherwise try to start
    one on the X display, which is the last thing a login screen should do.
*/
bool hasSessionBusAddress()
{
    // An empty variable counts as unset.
    if (const auto* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return true;

    // Otherwise a bus counts as configured only when the per-user socket "bus" exists in the
    // runtime directory.
    if (const auto* runtimeDir = std::getenv ("XDG_RUNTIME_DIR"); runtimeDir != nullptr && *runtimeDir != 0)
        return juce::File (juce::String::fromUTF8 (runtimeDir)).getChildFile ("bus").exists();

    return false;
}

bool callBus (GDBusConnection* bus, const char* method, GVariant* parameters, const char* replyType,
              GCancellable* cancellable, GVariant** reply)
{
    // The error only lets the call fail; its text is dropped. A failed call, a time-out or a reply
    // of another type all give false and a null reply.
    ErrorHolder error;
    *reply = g_dbus_connection_call_sync (bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", method, parameters,
                                          G_VARIANT_TYPE (replyType), G_DBUS_CALL_FLAGS_NONE,
                                          busQueryTimeoutMs, cancellable, &error);
    return *reply != nullptr;
}

/** Asks the bus, with short time-outs, whether a Secret Service runs or can be started. */
bool isSecretServiceOnBus (GCancellable* cancellable)
{
    if (! hasSessionBusAddress())
        return false;

    ErrorHolder error;
    GObjectPtr<GDBusConnection> bus { g_bus_get_sync (G_BUS_TYPE_SESSION, cancellable, &error) };

    if (bus == nullptr)
        return false;

    GVariant* reply = nullptr;

    // The parameters are a floating GVariant that the call consumes, so nothing frees them here.
    if (callBus (bus.get(), "NameHasOwner", g_variant_new ("(s)", secretServiceName), "(b)", cancellable, &reply))
    {
        gboolean hasOwner = FALSE;
        g_variant_get (reply, "(b)", &hasOwner);
        g_variant_unref (reply);

        // A running owner settles it. Otherwise, or when the query failed, the service may still
        // be started on demand, which the list of activatable names tells.
        if (hasOwner)
            return true;
    }

    if (! callBus (bus.get(), "ListActivatableNames", nullptr, "(as)", cancellable, &reply))
        return false;

    GVariantIter* names = nullptr;
    const gchar* name = nullptr;
    bool activatable = false;
    g_variant_get (reply, "(as)", &names);

    // Every name is visited; once a match sets `activatable`, it stays true.
    while (g_variant_iter_loop (names, "&s", &name))
        activatable = activatable || g_strcmp0 (name, secretServiceName) == 0;

    g_variant_iter_free (names);
    g_variant_unref (reply);
    return activatable;
}

const juce::String noServiceMessage { "no keyring (Secret Service) runs in this desktop session" };

GObjectPtr<SecretService> connectToSecretService (GCancellable* cancellable)
{
    if (! isSecretServiceOnBus (cancellable))
        return {};

    ErrorHolder error;
    // Opens a session, which libsecret needs to transfer secret values; on failure the pointer is
    // null and the error is dropped.
    return GObjectPtr<SecretService> { secret_service_get_sync (SECRET_SERVICE_OPEN_SESSION, cancellable, &error) };
}

HashTablePtr makeAttributes (const juce::String& target)
{
    // The table frees its keys and values itself, hence the copies made with `g_strdup`.
    HashTablePtr attributes { g_hash_table_new_full (g_str_hash, g_str_equal, g_free, g_free) };
    g_hash_table_insert (attributes.get(), g_strdup (targetAttribute), g_strdup (target.toRawUTF8()));
    return attributes;
}

juce::String getAttribute (SecretItem* item, const char* name)
{
    HashTablePtr attributes { secret_item_get_attributes (item) };

    if (attributes == nullptr)
        return {};

    // A missing attribute gives a null lookup, which is read as empty text.
    return juce::String::fromUTF8 (static_cast<const char*> (g_hash_table_lookup (attributes.get(), name)));
}

juce::String describe (const ErrorHolder& error, const juce::String& otherwise)
{
    // The service's own error text is preferred over the fallback text.
    return error.error != nullptr ? juce::String::fromUTF8 (error.error->message) : otherwise;
}

//==============================================================================
/** Runs one keyring operation on a thread of its own and waits for it at most
    `timeoutMs`. Past that the operation is cancelled and left to end by itself (it
    keeps what it needs alive), and the caller gets `onTimeOut`. A prompt that the
    service might still show, or a service that never answers, thus never holds the
    caller (the message thread) for longer than the bound.
*/
template <typename Value>
Value runBounded (std::function<Value (GCancellable*)> work, Value onTimeOut, int timeoutMs)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable condition;
        std::optional<Value> value;
        GObjectPtr<GCancellable> cancellable { g_cancellable_new() };
    };

    // Held by both the caller and the thread, so the result slot and the cancellable stay alive
    // after the caller has returned on time-out.
    auto shared = std::make_shared<Shared>();

    try
    {
        std::thread ([shared, work = std::move (work)]
        {
            // The work runs outside the lock; only storing the result takes it, and the notify
            // follows after the lock is released.
            auto value = work (shared->cancellable.get());

            {
                const std::scoped_lock lock { shared->mutex };
                shared->value = std::move (value);
            }

            shared->condition.notify_one();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // When no thread can be started, the caller gets the time-out value at once and the work
        // never runs.
        return onTimeOut;
    }

    std::unique_lock lock { shared->mutex };

    // The predicate covers a result stored before the wait began and spurious wake-ups. On
    // time-out the work is told to cancel, but nothing waits for it, and any result it stores
    // later is dropped along with the shared state.
    if (! shared->condition.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return shared->value.has_value(); }))
    {
        g_cancellable_cancel (shared->cancellable.get());
        return onTimeOut;
    }

    return std::move (*shared->value);
}

juce::String getTimeOutMessage()
{
    // With `operationTimeoutMs` at 2000 this gives 2000 / 1000 = 2, so the text reads "…within 2
    // seconds"; the integer division truncates, so 2500 would also give 2.
    return "the keyring did not answer within " + juce::String (CredentialStore::operationTimeoutMs / 1000) + " seconds";
}

//==============================================================================
std::optional<CredentialStore::Credential> readNow (const juce::String& target, GCancellable* cancellable)
{
    // With no service the result is the same as when nothing is stored.
    const auto service = connectToSecretService (cancellable);

    if (service == nullptr)
        return {};

    // No unlock: a locked keyring simply remembers nothing.
    ErrorHolder error;
    const auto attributes = makeAttributes (target);
    // `SECRET_SEARCH_ALL` returns every matching item rather than only the first, and
    // `SECRET_SEARCH_LOAD_SECRETS` fetches their secrets. A failed search leaves the list null, so
    // nothing is returned.
    const ItemListPtr items { secret_service_search_sync (service.get(), getLoginSchema(), attributes.get(),
                                                          static_cast<SecretSearchFlags> (SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                                          cancellable, &error) };

    for (auto* node = items.get(); node != nullptr; node = node->next)
    {
        auto* item = static_cast<SecretItem*> (node->data);
        const SecretValuePtr secret { secret_item_get_secret (item) };

        // Items without a loaded secret are skipped; the first item that has one wins.
        if (secret == nullptr)
            continue;

        gsize length = 0;
        const auto* bytes = secret_value_get (secret.get(), &length);
        // The text is bounded by the value's length and cut at its first zero byte, e.g. the 8
        // bytes "abc\0defg" give "abc".
        const auto textLength = ::strnlen (bytes, length);

        return CredentialStore::Credential { getAttribute (item, userAttribute),
                                             juce::String::fromUTF8 (bytes, static_cast<int> (textLength)) };
    }

    return {};
}

juce::Result writeNow (const juce::String& target, const CredentialStore::Credential& credential, GCancellable* cancellable)
{
    const auto service = connectToSecretService (cancellable);

    if (service == nullptr)
        return juce::Result::fail (noServiceMessage);

    // Storing into the "default" alias through the service would create that collection,
    // or unlock it, with a prompt: only an unlocked default collection that already
    // exists is written to.
    ErrorHolder error;
    const GObjectPtr<SecretCollection> collection { secret_collection_for_alias_sync (service.get(), SECRET_COLLECTION_DEFAULT,
                                                                                      SECRET_COLLECTION_NONE, cancellable, &error) };

    if (collection == nullptr)
        return juce::Result::fail (describe (error, "the keyring has no default collection to store it in"));

    if (secret_collection_get_locked (collection.get()))
        return juce::Result::fail ("the default keyring is locked");

    const auto attributes = makeAttributes (target);
    // The item carries both target and user, so `SECRET_ITEM_CREATE_REPLACE` below replaces an
    // earlier item of the same pair.
    g_hash_table_insert (attributes.get(), g_strdup (userAttribute), g_strdup (credential.first.toRawUTF8()));

    // The password goes as UTF-8 with an explicit length, marked as plain text.
    const auto password = credential.second.toStdString();
    const SecretValuePtr secret { secret_value_new (password.data(), static_cast<gssize> (password.size()), "text/plain") };
    const auto label = "Plivenna login (" + target + ")";

    // The same target and user replace their item in place; a login of another
    // user under the target goes away below, so the target keeps exactly one.
    const GObjectPtr<SecretItem> created { secret_item_create_sync (collection.get(), getLoginSchema(), attributes.get(),
                                                                    label.toRawUTF8(), secret.get(),
                                                                    SECRET_ITEM_CREATE_REPLACE, cancellable, &error) };

    if (created == nullptr)
        return juce::Result::fail (describe (error, "the keyring did not store it"));

    // Searching by target alone finds the new item and any older login of another user.
    const auto targetOnly = makeAttributes (target);
    const ItemListPtr items { secret_service_search_sync (service.get(), getLoginSchema(), targetOnly.get(),
                                                          SECRET_SEARCH_ALL, cancellable, &error) };

    // The holder's address was taken again for this search, so any error here is the search's own.
    if (error.error != nullptr)
        return juce::Result::fail (describe (error, {}));

    for (auto* node = items.get(); node != nullptr; node = node->next)
    {
        auto* item = static_cast<SecretItem*> (node->data);

        // Skips the item just written, which has the same user.
        if (getAttribute (item, userAttribute) == credential.first)
            continue;

        // The new login is already stored at this point. This failure, like the one below, leaves
        // both logins under the target, and items deleted earlier in the loop stay deleted.
        if (secret_item_get_locked (item))
            return juce::Result::fail ("an older login is kept in a locked keyring");

        if (! secret_item_delete_sync (item, cancellable, &error))
            return juce::Result::fail (describe (error, "the keyring did not remove an older login"));
    }

    return juce::Result::ok();
}

enum class Forgotten { removed, nothingStored, failed };

std::pair<Forgotten, juce::String> forgetNow (const juce::String& target, GCancellable* cancellable)
{
    const auto service = connectToSecretService (cancellable);

    // Without a service there is nothing to forget; `forget` counts this as success and `remove`
    // as failure.
    if (service == nullptr)
        return { Forgotten::nothingStored, noServiceMessage };

    ErrorHolder error;
    const auto attributes = makeAttributes (target);
    const ItemListPtr items { secret_service_search_sync (service.get(), getLoginSchema(), attributes.get(),
                                                          SECRET_SEARCH_ALL, cancellable, &error) };

    if (error.error != nullptr)
        return { Forgotten::failed, describe (error, {}) };

    // An empty search result is a null list.
    if (items == nullptr)
        return { Forgotten::nothingStored, "no login was remembered" };

    for (auto* node = items.get(); node != nullptr; node = node->next)
    {
        auto* item = static_cast<SecretItem*> (node->data);

        // Deleting from a locked keyring would ask to unlock it.
        if (secret_item_get_locked (item))
            return { Forgotten::failed, "the login is kept in a locked keyring" };

        // A failure stops at this item; items deleted before it stay deleted.
        if (! secret_item_delete_sync (item, cancellable, &error))
            return { Forgotten::failed, describe (error, "the keyring did not remove it") };
    }

    return { Forgotten::removed, {} };
}
} // namespace

//==============================================================================
std::optional<CredentialStore::Credential> CredentialStore::read (const juce::String& target)
{
    // A time-out also gives `std::nullopt`, which looks to the caller the same as no stored login.
    return runBounded<std::optional<Credential>> ([target] (GCancellable* cancellable) { return readNow (target, cancellable); },
                                                  std::nullopt, operationTimeoutMs);
}

bool CredentialStore::storeIfComplete (const juce::String& target, const Credential& credential)
{
    // With either text empty, this returns false without touching the keyring.
    if (credential.first.isEmpty() || credential.second.isEmpty())
        return false;

    return write (target, credential);
}

bool CredentialStore::write (const juce::String& target, const Credential& credential)
{
    // Inverts the result: true when `store` failed, a time-out included.
    return store (target, credential).failed();
}

juce::Result CredentialStore::store (const juce::String& target, const Credential& credential)
{
    // The lambda captures copies of `target` and `credential`, because the thread may outlive this
    // call's arguments.
    return runBounded<juce::Result> ([target, credential] (GCancellable* cancellable) { return writeNow (target, credential, cancellable); },
                                     juce::Result::fail (getTimeOutMessage()), operationTimeoutMs);
}

bool CredentialStore::remove (const juce::String& target)
{
    const auto outcome = runBounded<std::pair<Forgotten, juce::String>> ([target] (GCancellable* cancellable) { return forgetNow (target, cancellable); },
                                                                         { Forgotten::failed, getTimeOutMessage() }, operationTimeoutMs);
    // Only `removed` counts as success; a time-out, no stored login and no service all return
    // true.
    return outcome.first != Forgotten::removed;
}

juce::Result CredentialStore::forget (const juce::String& target)
{
    const auto outcome = runBounded<std::pair<Forgotten, juce::String>> ([target] (GCancellable* cancellable) { return forgetNow (target, cancellable); },
                                                                         { Forgotten::failed, getTimeOutMessage() }, operationTimeoutMs);
    // Only `failed` becomes a failure; `nothingStored`, including the case with no service, is
    // reported as ok.
    return outcome.first == Forgotten::failed ? juce::Result::fail (outcome.second) : juce::Result::ok();
}

} // namespace zarvo
