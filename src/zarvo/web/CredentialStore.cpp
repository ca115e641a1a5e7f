#include "zarvo/web/CredentialStore.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace zarvo
{
namespace
{
constexpr auto secretServiceName = "org.freedesktop.secrets";
constexpr auto targetAttribute = "target";
constexpr auto userAttribute = "user";
constexpr int busQueryTimeoutMs = 2000;

const SecretSchema* getLoginSchema()
{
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
    GError** operator&() noexcept { g_clear_error (&error); return &error; }

    GError* error = nullptr;
};

struct ItemListDeleter
{
    void operator() (GList* list) const noexcept { g_list_free_full (list, g_object_unref); }
};

using ItemListPtr = std::unique_ptr<GList, ItemListDeleter>;

//==============================================================================
/** Cancels everything run with its cancellable once the time is up, so that a
    service that never answers (or a prompt nobody sees) cannot block the caller.
*/
class Deadline final
{
public:
    explicit Deadline (int timeoutMs)
        : cancellable (g_cancellable_new()),
          watcher ([this, timeoutMs]
          {
              std::unique_lock lock { mutex };

              if (! condition.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return finished; }))
                  g_cancellable_cancel (cancellable.get());
          })
    {
    }

    ~Deadline()
    {
        {
            const std::scoped_lock lock { mutex };
            finished = true;
        }

        condition.notify_one();
        watcher.join();
    }

    GCancellable* get() const noexcept { return cancellable.get(); }

private:
    GObjectPtr<GCancellable> cancellable;
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (Deadline)
};

//==============================================================================
/** Whether a session bus is configured at all. GIO would otherwise try to start
    one on the X display, which is the last thing a login screen should do.
*/
bool hasSessionBusAddress()
{
    if (const auto* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return true;

    if (const auto* runtimeDir = std::getenv ("XDG_RUNTIME_DIR"); runtimeDir != nullptr && *runtimeDir != 0)
        return juce::File (juce::String::fromUTF8 (runtimeDir)).getChildFile ("bus").exists();

    return false;
}

bool callBus (GDBusConnection* bus, const char* method, GVariant* parameters, const char* replyType,
              GCancellable* cancellable, GVariant** reply)
{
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

    if (callBus (bus.get(), "NameHasOwner", g_variant_new ("(s)", secretServiceName), "(b)", cancellable, &reply))
    {
        gboolean hasOwner = FALSE;
        g_variant_get (reply, "(b)", &hasOwner);
        g_variant_unref (reply);

        if (hasOwner)
            return true;
    }

    if (! callBus (bus.get(), "ListActivatableNames", nullptr, "(as)", cancellable, &reply))
        return false;

    GVariantIter* names = nullptr;
    const gchar* name = nullptr;
    bool activatable = false;
    g_variant_get (reply, "(as)", &names);

    while (g_variant_iter_loop (names, "&s", &name))
        activatable = activatable || g_strcmp0 (name, secretServiceName) == 0;

    g_variant_iter_free (names);
    g_variant_unref (reply);
    return activatable;
}

GObjectPtr<SecretService> connectToSecretService (GCancellable* cancellable)
{
    if (! isSecretServiceOnBus (cancellable))
        return {};

    ErrorHolder error;
    return GObjectPtr<SecretService> { secret_service_get_sync (SECRET_SERVICE_OPEN_SESSION, cancellable, &error) };
}

HashTablePtr makeAttributes (const juce::String& target)
{
    HashTablePtr attributes { g_hash_table_new_full (g_str_hash, g_str_equal, g_free, g_free) };
    g_hash_table_insert (attributes.get(), g_strdup (targetAttribute), g_strdup (target.toRawUTF8()));
    return attributes;
}

juce::String getAttribute (SecretItem* item, const char* name)
{
    HashTablePtr attributes { secret_item_get_attributes (item) };

    if (attributes == nullptr)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (g_hash_table_lookup (attributes.get(), name)));
}
} // namespace

//==============================================================================
std::optional<CredentialStore::Credential> CredentialStore::read (const juce::String& target)
{
    const Deadline deadline { operationTimeoutMs };
    const auto service = connectToSecretService (deadline.get());

    if (service == nullptr)
        return {};

    // No unlock: reading happens while the login screen is built and must never
    // pop up a keyring prompt; a locked keyring simply remembers nothing.
    ErrorHolder error;
    const auto attributes = makeAttributes (target);
    const ItemListPtr items { secret_service_search_sync (service.get(), getLoginSchema(), attributes.get(),
                                                          SECRET_SEARCH_LOAD_SECRETS, deadline.get(), &error) };

    if (items == nullptr)
        return {};

    auto* item = static_cast<SecretItem*> (items->data);
    const SecretValuePtr secret { secret_item_get_secret (item) };

    if (secret == nullptr)
        return {};

    gsize length = 0;
    const auto* bytes = secret_value_get (secret.get(), &length);
    const auto textLength = ::strnlen (bytes, length);

    return Credential { getAttribute (item, userAttribute),
                        juce::String::fromUTF8 (bytes, static_cast<int> (textLength)) };
}

bool CredentialStore::storeIfComplete (const juce::String& target, const Credential& credential)
{
    if (credential.first.isEmpty() || credential.second.isEmpty())
        return false;

    return write (target, credential);
}

bool CredentialStore::write (const juce::String& target, const Credential& credential)
{
    const Deadline deadline { operationTimeoutMs };
    const auto service = connectToSecretService (deadline.get());

    if (service == nullptr)
        return true;

    const auto attributes = makeAttributes (target);
    g_hash_table_insert (attributes.get(), g_strdup (userAttribute), g_strdup (credential.first.toRawUTF8()));

    const auto password = credential.second.toStdString();
    const SecretValuePtr secret { secret_value_new (password.data(), static_cast<gssize> (password.size()), "text/plain") };
    const auto label = "Plivenna login (" + target + ")";

    ErrorHolder error;

    // The same target and user replace their item in place; a login of another
    // user under the target goes away below, so the target keeps exactly one.
    if (! secret_service_store_sync (service.get(), getLoginSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                     label.toRawUTF8(), secret.get(), deadline.get(), &error))
        return true;

    const auto targetOnly = makeAttributes (target);
    const ItemListPtr items { secret_service_search_sync (service.get(), getLoginSchema(), targetOnly.get(),
                                                          SECRET_SEARCH_ALL, deadline.get(), &error) };
    bool failed = error.error != nullptr;

    for (auto* node = items.get(); node != nullptr; node = node->next)
    {
        auto* item = static_cast<SecretItem*> (node->data);

        if (getAttribute (item, userAttribute) != credential.first)
            failed = ! secret_item_delete_sync (item, deadline.get(), &error) || failed;
    }

    return failed;
}

bool CredentialStore::remove (const juce::String& target)
{
    const Deadline deadline { operationTimeoutMs };
    const auto service = connectToSecretService (deadline.get());

    if (service == nullptr)
        return true;

    ErrorHolder error;
    const auto attributes = makeAttributes (target);
    return ! secret_service_clear_sync (service.get(), getLoginSchema(), attributes.get(), deadline.get(), &error);
}

} // namespace zarvo
