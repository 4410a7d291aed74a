#pragma once
// The automatic backup made before a command that removes or replaces many rows at
// once (deleting a category with its events, storing an import).
#include <QString>

class TPlatform;

// Makes the backup. When it cannot be made, asks whether to go on without it, the
// command named as the question's verb ("削除", "インポート"): false stops the command.
// The backup spare (the one about to be restored) stays this time.
bool BackUpFirst(TPlatform& platform, const QString& command, const QString& spare = {});
