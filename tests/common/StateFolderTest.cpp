// Where the machine's state of the program lives: $XDG_STATE_HOME/marlune, or
// ~/.local/state/marlune when the variable is unset, empty or not an absolute path.
#include "common/UDataFolder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets XDG_STATE_HOME (or unsets it) for the length of a scope.
class TStateHome {
public:
    explicit TStateHome(const std::optional<QByteArray>& value) : FBefore(qgetenv("XDG_STATE_HOME"))
    {
        if (value)
            qputenv("XDG_STATE_HOME", *value);
        else
            qunsetenv("XDG_STATE_HOME");
    }
    ~TStateHome() { qputenv("XDG_STATE_HOME", FBefore); }
    TStateHome(const TStateHome&) = delete;
    TStateHome& operator=(const TStateHome&) = delete;

private:
    QByteArray FBefore;
};

} // namespace

TEST(StateFolder, FollowsXdgStateHomeAndFallsBackToTheHomeFolder)
{
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/state/marlune");
    const struct {
        std::optional<QByteArray> value;
        QString folder;
    } cases[] = {
        {QByteArray("/tmp/st"), QStringLiteral("/tmp/st/marlune")},
        {QByteArray("/tmp/st/"), QStringLiteral("/tmp/st/marlune")},
        {std::nullopt, fallback},
        {QByteArray(""), fallback},
        {QByteArray("relative/state"), fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)").constData());
        const TStateHome home(c.value);
        EXPECT_EQ(StateFolder(), c.folder);
    }
}
