#pragma once
//! A session store for tests: the real `KeychainSupabaseSessionStore` over a temporary settings
//! file and the in-memory secret store, both kept here for inspection.

#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Supabase/Session/KeychainSupabaseSessionStore.h"
#include "tests/support/InMemoryKeychainSessionSecurity.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace kavlo::test {

//     SessionStoreFixture fixture;
//     auto store = fixture.makeStore(configuration);   // hand it to the client
//     fixture.keychain->addForeignItem(...);           // script the secret store
//     fixture.settings->value(...);                    // inspect the settings
class SessionStoreFixture final {
public:
    SessionStoreFixture()
        : settings(
            std::make_shared<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat))
        , keychain(std::make_shared<InMemoryKeychainSessionSecurity>())
    {
    }

    //! A store over this fixture's settings and secret store; every store made here shares them.
    [[nodiscard]] std::unique_ptr<KeychainSupabaseSessionStore> makeStore(
        const KavloLiveConfiguration &configuration = {}) const
    {
        return std::make_unique<KeychainSupabaseSessionStore>(configuration, settings, keychain);
    }

    QTemporaryDir directory;
    std::shared_ptr<QSettings> settings;
    std::shared_ptr<InMemoryKeychainSessionSecurity> keychain;
};

} // namespace kavlo::test
