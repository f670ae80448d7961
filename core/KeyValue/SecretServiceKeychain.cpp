/*
 * Keeps secrets in the desktop's Secret Service through libsecret, each item marked with a fixed
 * service name and its key. connect() probes the session bus and the service before handing out an
 * instance; the instance's calls then pass the same schema and attributes, so an item stored by
 * set() is the one get() and remove() match. Failures arrive as a GError, which takeError() turns
 * into a KeychainError and frees; keys() instead answers a failure with fewer keys or none.
 */
#include "KeyValue/SecretServiceKeychain.h"

#include <libsecret/secret.h>

namespace orvanta {

namespace {

constexpr const char *serviceName = "Orvanta";

// The attribute names and types here must match the name and value pairs passed to the libsecret
// calls below. The zeroed rest of the struct ends the attribute list, and with no flags set the
// schema name takes part in matching too.
const SecretSchema *schema()
{
    static const SecretSchema *value = [] {
        auto *made = new SecretSchema {}; // lives as long as the process
        made->name = "org.orvanta.Orvanta.Secret";
        made->flags = SECRET_SCHEMA_NONE;
        made->attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        made->attributes[1] = { "key", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return made;
    }();
    return value;
}

// Takes the error: its message (libsecret's and D-Bus's messages name the
// call and the service, never the secret).
KeychainError takeError(GError *error)
{
    // The text is copied before the error that owns it is freed. The error must not be null.
    KeychainError result { QString::fromUtf8(error->message) };
    g_error_free(error);
    return result;
}

} // namespace

std::shared_ptr<SecretServiceKeychain> SecretServiceKeychain::connect(QString *error)
{
    GError *failure = nullptr;
    // GLib ends a process whose session bus goes away unless told not to; a
    // lost bus only makes keychain calls fail.
    if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure)) {
        // The session bus connection is shared within the process, so this setting outlasts the
        // unref, which gives back just this reference.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    } else {
        const KeychainError reason = takeError(failure);
        if (error)
            *error = reason.description;
        return nullptr;
    }
    // Opening a session is a real call to the service, so this fails when no
    // service is there (or none can be started).
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure);
    // A null service may come without an error, and takeError() would dereference null, hence the
    // fallback text.
    if (!service) {
        const KeychainError reason = failure ? takeError(failure) : KeychainError { QStringLiteral("no answer") };
        if (error)
            *error = reason.description;
        return nullptr;
    }
    // The service was needed just for the probe; the password calls below obtain it themselves.
    g_object_unref(service);
    return std::shared_ptr<SecretServiceKeychain>(new SecretServiceKeychain);
}

KeychainRead SecretServiceKeychain::get(const QString &key)
{
    GError *failure = nullptr;
    const QByteArray name = key.toUtf8();
    // The attributes are name and value pairs closed by a null pointer; without that end mark the
    // call would read past its arguments. The QByteArray keeps the key's bytes alive during the
    // call.
    gchar *secret = secret_password_lookup_sync(
        schema(), nullptr, &failure, "service", serviceName, "key", name.constData(), nullptr);
    if (failure)
        return { std::nullopt, takeError(failure) };
    // Null without an error means no such item, so both fields stay empty and a caller can tell
    // this from a failure.
    if (!secret)
        return {};
    KeychainRead read { QString::fromUtf8(secret), std::nullopt };
    secret_password_free(secret); // wipes the memory before freeing it
    return read;
}

std::optional<KeychainError> SecretServiceKeychain::set(const QString &key, const QString &value)
{
    GError *failure = nullptr;
    const QByteArray name = key.toUtf8();
    // The label is what a keyring manager shows: key "token" gives "Orvanta: token". Lookups go by
    // the attributes, not by this text.
    const QByteArray label = QStringLiteral("Orvanta: %1").arg(key).toUtf8();
    QByteArray secret = value.toUtf8();
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
        secret.constData(), nullptr, &failure, "service", serviceName, "key", name.constData(), nullptr);
    // Overwrites this UTF-8 copy on success and failure alike, before any return; the caller's
    // string is untouched.
    secret.fill('\0');
    if (failure)
        return takeError(failure);
    if (!stored)
        return KeychainError { QStringLiteral("the Secret Service did not store the item") };
    return std::nullopt;
}

std::optional<KeychainError> SecretServiceKeychain::remove(const QString &key)
{
    GError *failure = nullptr;
    const QByteArray name = key.toUtf8();
    // False without an error means there was no such item: nothing to do.
    secret_password_clear_sync(schema(), nullptr, &failure, "service", serviceName, "key", name.constData(), nullptr);
    if (failure)
        return takeError(failure);
    return std::nullopt;
}

std::optional<KeychainError> SecretServiceKeychain::removeAll()
{
    GError *failure = nullptr;
    // With the key left out, the match is on schema and service alone, so it covers items under
    // any key. As in remove(), finding none is no error.
    secret_password_clear_sync(schema(), nullptr, &failure, "service", serviceName, nullptr);
    if (failure)
        return takeError(failure);
    return std::nullopt;
}

QStringList SecretServiceKeychain::keys()
{
    // Through the service's own D-Bus interface, by object path: the
    // library's item objects would each leave a D-Bus proxy's allocations
    // behind.
    GError *failure = nullptr;
    // No session is asked for, since listing reads attributes and transfers no secret.
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &failure);
    if (!service) {
        if (failure)
            g_error_free(failure);
        return {};
    }
    // These three are borrowed from the service object, which is therefore released last.
    GDBusProxy *proxy = G_DBUS_PROXY(service);
    GDBusConnection *bus = g_dbus_proxy_get_connection(proxy);
    const gchar *name = g_dbus_proxy_get_name(proxy);

    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    // libsecret stores the schema name under this attribute, so a direct search has to name it to
    // match the same items.
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schema()->name);
    g_variant_builder_add(&attributes, "{ss}", "service", serviceName);
    // The call takes over the floating argument variant, so nothing is freed here for it. A failed
    // search returns null and leaves the list empty.
    GVariant *found = g_dbus_connection_call_sync(bus, name, "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "SearchItems", g_variant_new("(a{ss})", &attributes),
        G_VARIANT_TYPE("(aoao)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);

    QStringList keys;
    if (found) {
        GVariantIter *unlocked = nullptr;
        GVariantIter *locked = nullptr;
        g_variant_get(found, "(aoao)", &unlocked, &locked);
        // Locked items are listed too, because their attributes can be read without unlocking
        // them.
        for (GVariantIter *paths : { unlocked, locked }) {
            const gchar *path = nullptr;
            // "&o" lends a pointer into the reply, so found must outlive both loops.
            while (g_variant_iter_next(paths, "&o", &path)) {
                GVariant *reply = g_dbus_connection_call_sync(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Attributes"), G_VARIANT_TYPE("(v)"),
                    G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
                // An item may have vanished since the search; it is skipped and the rest are still
                // listed.
                if (!reply)
                    continue;
                GVariant *value = nullptr;
                g_variant_get(reply, "(v)", &value);
                const gchar *key = nullptr;
                // The key points into value and is copied before the unref below. Items without a
                // "key" attribute are left out.
                if (g_variant_is_of_type(value, G_VARIANT_TYPE("a{ss}")) && g_variant_lookup(value, "key", "&s", &key))
                    keys << QString::fromUtf8(key);
                g_variant_unref(value);
                g_variant_unref(reply);
            }
            g_variant_iter_free(paths);
        }
        g_variant_unref(found);
    }
    g_object_unref(service);
    return keys;
}

} // namespace orvanta
