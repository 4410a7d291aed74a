#pragma once
// The passwords the user typed in this session because no keyring answers: kept in the
// program's memory only, never on disk, and gone when the program ends.
#include <QString>

#include <map>
#include <optional>

class TSessionPasswords {
public:
    TSessionPasswords() = default;
    ~TSessionPasswords();
    TSessionPasswords(const TSessionPasswords&) = delete;
    TSessionPasswords& operator=(const TSessionPasswords&) = delete;

    // key: the account's keyring key (KeyringKey).
    void Remember(const QString& key, const QString& password);
    std::optional<QString> Find(const QString& key) const;
    void Forget(const QString& key);

private:
    std::map<QString, QString> FPasswords;
};
