#pragma once
// A keyring in memory for the tests: available or not, counting what it was asked.

#include "online/ProxyStore.h"

#include <QHash>

class FakeKeyring : public SecretStore {
public:
    explicit FakeKeyring(bool available = true) : available(available) {}
    Result read(const QString &key, QString *value) override
    {
        ++calls;
        if (!available)
            return Result::Unavailable;
        if (!items.contains(key))
            return Result::NotFound;
        *value = items.value(key);
        return Result::Ok;
    }
    Result write(const QString &key, const QString &value) override
    {
        ++calls;
        if (!available)
            return Result::Unavailable;
        items.insert(key, value);
        return Result::Ok;
    }
    Result remove(const QString &key) override
    {
        ++calls;
        if (!available)
            return Result::Unavailable;
        return items.remove(key) ? Result::Ok : Result::NotFound;
    }

    bool available;
    int calls = 0;
    QHash<QString, QString> items;
};

// Installs a fake keyring for the lifetime of the object and gives access to it.
class KeyringScope {
public:
    explicit KeyringScope(bool available = true)
    {
        auto k = std::make_unique<FakeKeyring>(available);
        keyring = k.get();
        SetProxySecretStore(std::move(k));
    }
    ~KeyringScope() { SetProxySecretStore(nullptr); }
    FakeKeyring *keyring;
};
