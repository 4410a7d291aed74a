#include "keyring/USessionPasswords.h"

namespace {

// Overwrites the characters the map holds before they are freed, as far as this copy goes.
void Wipe(QString& password) { password.fill(QChar(u'\0')); }

} // namespace

TSessionPasswords::~TSessionPasswords()
{
    for (auto& [key, password] : FPasswords) Wipe(password);
}

void TSessionPasswords::Remember(const QString& key, const QString& password)
{
    Forget(key);
    FPasswords.emplace(key, password);
}

std::optional<QString> TSessionPasswords::Find(const QString& key) const
{
    const auto found = FPasswords.find(key);
    if (found == FPasswords.end()) return std::nullopt;
    return found->second;
}

void TSessionPasswords::Forget(const QString& key)
{
    const auto found = FPasswords.find(key);
    if (found == FPasswords.end()) return;
    Wipe(found->second);
    FPasswords.erase(found);
}
